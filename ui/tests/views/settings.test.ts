// The settings window, its hotkey recorder, the welcome and the permission view in Chromium,
// each at its window's size, against the fake back end's settings model.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  FakeBackend,
  fakeDir,
  loadContract,
  readSettings,
  type ContractCase,
  type SettingsRecord,
} from "../fake-backend";
import { emit, viewSuite } from "./harness";

let fake: FakeBackend;

const settingsSize = { width: 820, height: 580 };
const welcomeSize = { width: 520, height: 500 };
const permissionSize = { width: 520, height: 420 };
const taken = "Das Kürzel ist schon von einem anderen Programm belegt";
// Built with an update key: the copy updates itself.
const updateKey = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
const contract = loadContract();

function contractCase(file: string, name: string): ContractCase {
  const found = contract.find((entry) => entry.file === `commands/${file}` && entry.name === name);
  if (!found) throw new Error(`no ${file} case ${name}`);
  return found;
}

const open = viewSuite();

// A stored record the defaults do not give, an entry at login the file does not know of.
const stored = { welcomeShown: true, permissionEpoch: 7, hotkeys: { showApp: "Control+Shift+E" } };

beforeEach(() => {
  fake = new FakeBackend(contract);
  fake.setGiven({ settings: stored, autostart: true, updateKey });
});

const commands = () =>
  fake.requests.map((call) => call.command).filter((name) => !name.startsWith("plugin:"));

async function openSettings(query = ""): Promise<{ page: Page; errors: string[] }> {
  const view = await open(fake, "settings", query, { size: settingsSize });
  await view.page.locator(".panel-title").waitFor();
  return view;
}

async function showTab(page: Page, label: string): Promise<void> {
  await page.locator(".tabs button", { hasText: label }).click();
  await expect.poll(() => page.locator(".panel-title").textContent()).toBe(label);
}

const row = (page: Page, label: string) =>
  page.locator(".row").filter({ has: page.locator(".row-label", { hasText: label }) });

// Starts a row's recorder and waits until it listens, as a user waits for its caption.
async function listen(page: Page, label: string): Promise<void> {
  const button = row(page, label).locator(".recorder button").first();
  await button.click();
  await expect.poll(() => button.textContent()).toBe("Kürzel drücken …");
}

const lastSaved = async (count: number): Promise<SettingsRecord> => {
  await expect.poll(() => fake.saved.length).toBe(count);
  return fake.saved[count - 1]!;
};

// A change: top-level keys replaced, the nested records merged one level deep.
type Patch = Omit<Partial<SettingsRecord>, "afterCapture" | "hotkeys"> & {
  afterCapture?: Record<string, boolean>;
  hotkeys?: Record<string, string | null>;
};

function applied(base: SettingsRecord, patch: Patch): SettingsRecord {
  return {
    ...base,
    ...patch,
    afterCapture: { ...base.afterCapture, ...patch.afterCapture },
    hotkeys: { ...base.hotkeys, ...patch.hotkeys },
  };
}

describe("settings window", () => {
  // What the page read: the stored record with the live start-at-login state.
  const shown = (): SettingsRecord => ({ ...readSettings(stored)!, launchAtLogin: true });

  const changes: ReadonlyArray<readonly [string, string, (page: Page) => Promise<void>, Patch]> = [
    [
      "folder",
      "Allgemein",
      async (page) => {
        fake.folder = "/home/anna/Bilder";
        await page.locator("button.path").click();
      },
      { saveFolder: "/home/anna/Bilder" },
    ],
    [
      "format",
      "Allgemein",
      (p) => p.getByLabel("PNG", { exact: true }).check(),
      { saveFormat: "png" },
    ],
    [
      "downscale",
      "Allgemein",
      (p) => p.getByLabel("Beim Speichern auf 1× verkleinern").click(),
      { downscaleOnSave: true },
    ],
    ["show", "Allgemein", (p) => p.getByLabel("Zeigen").click(), { afterCapture: { show: false } }],
    [
      "copy",
      "Allgemein",
      (p) => p.getByLabel("Kopieren").click(),
      { afterCapture: { copy: true } },
    ],
    [
      "save",
      "Allgemein",
      (p) => p.getByLabel("Speichern", { exact: true }).click(),
      { afterCapture: { save: true } },
    ],
    [
      "area opens",
      "Allgemein",
      async (p) =>
        void (await row(p, "Bereich öffnet").locator("select").selectOption("thumbnail")),
      { areaOpens: "thumbnail" },
    ],
    [
      "preview closing",
      "Allgemein",
      async (p) =>
        void (await row(p, "Vorschau schließen").locator("select").selectOption("automatic")),
      { thumbnailClosing: "automatic" },
    ],
    [
      "start at login",
      "Allgemein",
      (p) => p.getByLabel("Beim Anmelden starten").click(),
      { launchAtLogin: false },
    ],
    [
      "hotkey cleared",
      "Tastenkürzel",
      (p) => row(p, "Bereich aufnehmen").getByRole("button", { name: "Kürzel entfernen" }).click(),
      { hotkeys: { area: null } },
    ],
    [
      "T3 window",
      "T3 Code",
      (p) => p.getByLabel("Name des T3-Code-Fensters").fill("T3 Beta"),
      { t3Window: "T3 Beta" },
    ],
    [
      "automatic update check",
      "Updates",
      (p) => p.getByLabel("Beim Start und täglich nach Updates suchen").click(),
      { autoUpdateCheck: false },
    ],
    [
      "cursor",
      "Erweitert",
      async (p) => void (await row(p, "Mauszeiger").locator("select").selectOption("include")),
      { captureCursor: "include" },
    ],
    [
      "line breaks",
      "Erweitert",
      (p) => p.getByLabel("Zeilenumbrüche entfernen").click(),
      { ocrRemoveLineBreaks: true },
    ],
    ["esc copies", "Erweitert", (p) => p.getByLabel("Bild kopieren").click(), { escCopies: false }],
    ["esc saves", "Erweitert", (p) => p.getByLabel("Bild speichern").click(), { escSaves: true }],
    [
      "on top",
      "Erweitert",
      (p) => p.getByLabel("Immer im Vordergrund").click(),
      { alwaysOnTop: true },
    ],
    [
      "actual size",
      "Erweitert",
      (p) => p.getByLabel("100 % bevorzugen, wenn das Bild passt").click(),
      { preferActualSize: false },
    ],
    [
      "colour format",
      "Erweitert",
      async (p) => void (await row(p, "Farbformat").locator("select").selectOption("oklch")),
      { colorFormat: "oklch" },
    ],
  ];

  it("sends the whole record once for each change of each control", async () => {
    const { page, errors } = await openSettings();
    let expected = shown();
    for (const [index, [name, tab, act, patch]] of changes.entries()) {
      // Each change lands on the copy the previous ones left.
      expected = applied(expected, patch);
      await showTab(page, tab);
      await act(page);
      expect(await lastSaved(index + 1), name).toEqual(expected);
    }
    // Nineteen keys in the written order, exactly as the page sent them.
    for (const call of fake.requests.filter((request) => request.command === "set_settings")) {
      const text = call.payload.kind === "json" ? call.payload.text : "";
      expect(Object.keys((JSON.parse(text) as { settings: object }).settings)).toEqual(
        Object.keys(shown()),
      );
    }
    expect(errors).toEqual([]);
    await page.close();
  });

  it("saves every typed character of the window name", async () => {
    const { page } = await openSettings("?tab=t3");
    const field = page.getByLabel("Name des T3-Code-Fensters");
    await field.press("End");
    await field.pressSequentially("ab");
    await lastSaved(2);
    expect(fake.saved.map((record) => record.t3Window)).toEqual(["T3 Codea", "T3 Codeab"]);
    await page.close();
  });

  it.each([
    ["?tab=updates", "Updates"],
    ["?tab=foo", "Allgemein"],
    ["", "Allgemein"],
  ])("the address %j opens on %s", async (query, label) => {
    const { page } = await openSettings(query);
    expect(await page.locator(".panel-title").textContent()).toBe(label);
    expect(await page.locator(".tabs button.active").textContent()).toBe(label);
    expect(await page.locator('.tabs button[aria-pressed="true"]').count()).toBe(1);
    await page.close();
  });

  it("follows settings-tab, also before the settings arrive", async () => {
    const release = fake.hold("get_settings");
    const { page } = await open(fake, "settings", "", { size: settingsSize });
    await expect.poll(() => commands()).toContain("get_settings");
    await page.waitForFunction(() => "__ipc_event" in window);
    await emit(page, "settings-tab", "t3");
    expect(await page.locator(".settings").count()).toBe(0); // blank until the record is there
    release();
    await expect.poll(() => page.locator(".panel-title").textContent()).toBe("T3 Code");
    await emit(page, "settings-tab", "nonsense");
    await expect.poll(() => page.locator(".panel-title").textContent()).toBe("Allgemein");
    await page.close();
  });

  it("lists a refused hotkey on every tab in the page's key names; a failed save in its own words", async () => {
    // A stored combination another program holds fails when the hotkeys are registered anew.
    fake.setGiven({ settings: { hotkeys: { area: "Control+Shift+2" } }, updateKey });
    fake.refused = { "Control+Shift+2": taken };
    const { page } = await openSettings("?tab=hotkeys");
    await listen(page, "Vollbild aufnehmen");
    await page.keyboard.press("Control+Shift+Digit3");
    const problem = `Kürzel nicht verfügbar: Strg+Umschalt+2: ${taken}`;
    await expect.poll(() => page.locator(".problems p").allTextContents()).toEqual([problem]);
    for (const tab of ["Allgemein", "T3 Code", "Updates", "Erweitert", "Tastenkürzel"]) {
      await showTab(page, tab);
      expect(await page.locator(".problems p").allTextContents()).toEqual([problem]);
    }

    fake.settingsRejection = "Is a directory (os error 21)";
    await showTab(page, "Erweitert");
    await page.getByLabel("Bild speichern").click();
    await expect
      .poll(() => page.locator(".problems p").allTextContents())
      .toEqual(["Is a directory (os error 21)"]);
    // The control keeps what the user set.
    expect(await page.getByLabel("Bild speichern").isChecked()).toBe(true);
    await page.close();
  });

  it("marks a hotkey refused at start on its row until a save binds it", async () => {
    fake.setGiven({
      ...contractCase(
        "program_status.json",
        "a hotkey another program held at start, a tray host, an update key, a desktop folder",
      ).given,
    });
    const { page } = await openSettings("?tab=hotkeys");
    const refused = row(page, "Bereich aufnehmen").locator(".refused");
    await expect.poll(() => refused.textContent()).toBe(`Kürzel nicht verfügbar: ${taken}`);
    expect(await page.locator(".row .refused").count()).toBe(1);
    expect(await page.locator(".problems").count()).toBe(0);
    // A save that leaves the hotkeys alone registers nothing: the mark stays.
    await showTab(page, "Erweitert");
    await page.getByLabel("Bild speichern").click();
    await lastSaved(1);
    await showTab(page, "Tastenkürzel");
    expect(await refused.count()).toBe(1);
    // Another combination, bound: the mark goes.
    await listen(page, "Bereich aufnehmen");
    await page.keyboard.press("Control+Shift+Digit3");
    expect((await lastSaved(2)).hotkeys.area).toBe("Control+Shift+Digit3");
    await expect.poll(() => refused.count()).toBe(0);
    await page.close();
  });

  it.each([
    [
      "Vollbild aufnehmen",
      "Tastenkürzel",
      "Control+Alt+KeyR",
      "Strg+Alt+R",
      "Bildschirmaufnahme (Bereich)",
    ],
    [
      "Editor zeigen",
      "Tastenkürzel",
      "Control+Shift+Digit1",
      "Strg+Umschalt+1",
      "Vollbild aufnehmen",
    ],
    [
      "Bereich wiederholen",
      "Tastenkürzel",
      "Control+Alt+KeyT",
      "Strg+Alt+T",
      "Bereich in T3 Code einfügen",
    ],
    ["Bereich einfügen", "T3 Code", "Control+Alt+KeyO", "Strg+Alt+O", "Text / QR-Code erkennen"],
  ])(
    "refuses for %s a combination another action holds (%s %s), naming it",
    async (label, tab, _keys, shown, holder) => {
      const { page } = await openSettings();
      await showTab(page, tab);
      const button = row(page, label).locator(".recorder button").first();
      const before = await button.textContent();
      await listen(page, label);
      await page.keyboard.press(_keys);
      await expect
        .poll(() => page.locator(".problems p").allTextContents())
        .toEqual([`Kürzel nicht verfügbar: ${shown} gehört schon zu „${holder}“`]);
      await expect.poll(() => button.textContent()).toBe(before);
      await expect.poll(() => commands()).toContain("resume_hotkeys");
      expect(fake.saved).toEqual([]);
      await page.close();
    },
  );

  it("refuses a folder the program cannot write into, in the back end's words", async () => {
    const refusal = contractCase(
      "choose_save_folder.json",
      "a folder that is gone is refused, naming it",
    );
    fake.setGiven(refusal.given);
    const { page } = await openSettings();
    await page.locator("button.path").click();
    await expect
      .poll(() => page.locator(".problems p").allTextContents())
      .toEqual([
        `In den Ordner ${fakeDir}/weg kann Tovrin nicht schreiben: No such file or directory`,
      ]);
    expect(fake.saved).toEqual([]);
    await page.close();
  });

  it("names each action's command where only the desktop's own keyboard settings start them", async () => {
    fake.setGiven(
      contractCase(
        "program_status.json",
        "a desktop where the program can take no hotkeys: its own keyboard settings start the actions",
      ).given,
    );
    const { page } = await openSettings("?tab=hotkeys");
    const note =
      "Dieser Desktop vergibt Tastenkürzel in seinen eigenen Tastatureinstellungen. Lege dort für jede Aktion ein Kürzel mit ihrem Befehl an.";
    await expect.poll(() => page.locator(".panel .note").allTextContents()).toEqual([note]);
    const commandOf = (label: string) => row(page, label).locator(".action-command").textContent();
    const want: ReadonlyArray<readonly [string, string]> = [
      ["Vollbild aufnehmen", "capture-fullscreen"],
      ["Bereich aufnehmen", "capture-area"],
      ["Bereich wiederholen", "capture-repeat-area"],
      ["Fenster wählen", "capture-any-window"],
      ["Aktives Fenster", "capture-active-window"],
      ["Text / QR-Code erkennen", "recognize-text"],
      ["Bildschirmaufnahme (Bereich)", "record-area"],
      ["Bildschirmaufnahme (Vollbild)", "record-fullscreen"],
      ["Editor zeigen", "show-app"],
    ];
    for (const [label, id] of want) expect(await commandOf(label)).toBe(`tovrin --action ${id}`);
    // No recorder offers a combination the program cannot take, and no row is marked refused.
    expect(await page.locator(".recorder").count()).toBe(0);
    expect(await page.locator(".refused").count()).toBe(0);
    await showTab(page, "T3 Code");
    expect(await commandOf("Bereich einfügen")).toBe("tovrin --action capture-area-t3");
    expect(await page.locator(".panel .note").first().textContent()).toBe(note);
    expect(await page.locator(".recorder").count()).toBe(0);
    await page.close();
  });

  it("leaves updates to the package manager when the program cannot update itself", async () => {
    fake.setGiven({});
    const { page } = await openSettings("?tab=updates");
    await expect
      .poll(() => page.locator(".panel .note").allTextContents())
      .toEqual(["Tovrin wird über die Paketverwaltung des Systems aktualisiert."]);
    expect(await page.locator(".panel .row-label").allTextContents()).toEqual([
      "Installierte Version",
    ]);
    await expect.poll(() => page.locator(".panel .row-control").textContent()).toBe("0.4.0");
    expect(commands().filter((name) => name.includes("update"))).toEqual([]);
    await page.close();
  });

  // Row labels, then the texts of checkboxes and radios, drop-down options, notes and path
  // buttons, in the order they stand.
  const tabTexts: ReadonlyArray<readonly [string, Record<string, string[]>]> = [
    [
      "Allgemein",
      {
        rows: [
          "Ordner für Bilder",
          "Format",
          "HiDPI-Bilder",
          "Nach der Aufnahme",
          "Bereich öffnet",
          "Vorschau schließen",
          "Autostart",
        ],
        checks: [
          "PNG",
          "Automatisch (PNG oder JPEG)",
          "Beim Speichern auf 1× verkleinern",
          "Zeigen",
          "Kopieren",
          "Speichern",
          "Beim Anmelden starten",
        ],
        options: ["Editor", "Vorschau", "Mit Schließen-Knopf", "Automatisch (Klick daneben)"],
        notes: [],
        paths: ["/home/anna"],
      },
    ],
    [
      "Tastenkürzel",
      {
        rows: [
          "Vollbild aufnehmen",
          "Bereich aufnehmen",
          "Bereich wiederholen",
          "Fenster wählen",
          "Aktives Fenster",
          "Text / QR-Code erkennen",
          "Bildschirmaufnahme (Bereich)",
          "Bildschirmaufnahme (Vollbild)",
          "Editor zeigen",
        ],
        checks: [],
        options: [],
        notes: [
          "Die Druck-Taste belegt oft die Arbeitsumgebung selbst. Soll Tovrin sie nutzen, gib sie in den Tastatureinstellungen der Arbeitsumgebung frei.",
        ],
        paths: [],
      },
    ],
    [
      "T3 Code",
      {
        rows: ["Bereich einfügen", "Fenster erkennen an"],
        checks: [],
        options: [],
        notes: [
          "Mit dem Kürzel wählst du einen Bildschirmbereich. Tovrin legt ihn in die Zwischenablage, holt das offene T3-Code-Fenster nach vorn und fügt das Bild dort ein (Strg+V). Es erscheint als Anhang im Eingabefeld; abgeschickt wird nichts.",
          "Das Fenster wird am Namen der App oder des Fensters erkannt. „T3 Code“ passt auf die Desktop-App und auf einen Browser-Tab, dessen Seitentitel so beginnt. Gibt es mehrere Treffer, gilt das vorderste Fenster. Findet Tovrin keines, bleibt das Bild in der Zwischenablage.",
          "Läuft T3 Code auf einer anderen Anzeige oder in einer anderen Sitzung, kann Tovrin dort nichts einfügen.",
        ],
        paths: [],
      },
    ],
    [
      "Updates",
      {
        rows: ["Installierte Version", "Status", "", "Automatisch"],
        checks: ["Beim Start und täglich nach Updates suchen"],
        options: [],
        notes: [
          "Eine neue Version wird heruntergeladen, geprüft und installiert; danach startet Tovrin von selbst neu. Bei der Suche lädt die App nur eine kleine Versionsdatei von releases.tovrin.org. Aufnahmen und persönliche Daten werden nicht übertragen; tovrin.org sieht wie bei jedem Abruf deine IP-Adresse. Das Update wird vor der Installation anhand einer Signatur geprüft.",
        ],
        paths: [],
      },
    ],
    [
      "Erweitert",
      {
        rows: ["Mauszeiger", "Texterkennung", "Esc im Editor", "Editor", "Farbformat"],
        checks: [
          "Zeilenumbrüche entfernen",
          "Bild kopieren",
          "Bild speichern",
          "Immer im Vordergrund",
          "100 % bevorzugen, wenn das Bild passt",
        ],
        options: [
          "Nur bei Vollbild",
          "Immer aufnehmen",
          "Nie aufnehmen",
          "HEX (#RRGGBB)",
          "RGB (r, g, b)",
          "CSS rgba()",
          "OKLCH",
        ],
        notes: [],
        paths: [],
      },
    ],
  ];

  it("shows the texts of every tab", async () => {
    // No desktop folder: captures go to the home folder.
    fake.defaultSaveFolder = "/home/anna";
    const { page } = await openSettings();
    expect(await page.locator(".tabs button").allTextContents()).toEqual(
      tabTexts.map(([tab]) => tab),
    );
    // Without a folder the path button says where images really go, as text and as tooltip.
    await expect.poll(() => page.locator("button.path").getAttribute("title")).toBe("/home/anna");
    const texts = (selector: string) =>
      page
        .locator(`.panel ${selector}`)
        .evaluateAll((nodes) =>
          nodes.map((node) => (node.textContent ?? "").replace(/\s+/gu, " ").trim()),
        );
    for (const [tab, expected] of tabTexts) {
      await showTab(page, tab);
      const shown = {
        rows: await texts(".row-label"),
        checks: await texts(".check"),
        options: await texts("option"),
        notes: await texts(".note"),
        paths: await texts("button.path"),
      };
      expect(shown, tab).toEqual(expected);
    }
    await page.close();
  });

  it("merges a folder answered late into the record of that moment", async () => {
    const release = fake.hold("choose_save_folder");
    const { page } = await openSettings();
    await page.locator("button.path").click();
    await expect.poll(() => commands()).toContain("choose_save_folder");
    await page.getByLabel("Kopieren").click();
    await lastSaved(1);
    fake.folder = "/home/anna/Neu";
    release();
    const sent = await lastSaved(2);
    expect(sent.saveFolder).toBe("/home/anna/Neu");
    expect(sent.afterCapture.copy).toBe(true);
    await expect.poll(() => page.locator("button.path").textContent()).toBe("/home/anna/Neu");
    expect(await page.locator("button.path").getAttribute("title")).toBe("/home/anna/Neu");
    await page.close();
  });
});

// What WebKitGTK sends for a key: Super comes as code OSLeft with metaKey false.
async function webkitKey(page: Page, type: string, key: string, code: string, shift: boolean) {
  await page.evaluate(
    ([eventType, eventKey, eventCode, shiftKey]) => {
      const target = document.activeElement ?? document.body;
      target.dispatchEvent(
        new KeyboardEvent(eventType, {
          key: eventKey,
          code: eventCode,
          shiftKey: shiftKey,
          metaKey: false,
          bubbles: true,
          cancelable: true,
        }),
      );
    },
    [type, key, code, shift] as const,
  );
}

describe("hotkey recorder", () => {
  const mainButton = (page: Page) =>
    row(page, "Vollbild aufnehmen").locator(".recorder button").first();

  it("records WebKitGTK's Super+Shift+S as Shift+Super+KeyS between suspend and resume", async () => {
    const { page } = await openSettings("?tab=hotkeys");
    await mainButton(page).click();
    await expect.poll(() => mainButton(page).textContent()).toBe("Kürzel drücken …");
    expect(await row(page, "Vollbild aufnehmen").locator(".clear").count()).toBe(0);
    await webkitKey(page, "keydown", "Super", "OSLeft", false);
    await webkitKey(page, "keydown", "Shift", "ShiftLeft", true);
    await expect.poll(() => mainButton(page).textContent()).toBe("Kürzel drücken …");
    await webkitKey(page, "keydown", "S", "KeyS", true);
    const sent = await lastSaved(1);
    expect(sent.hotkeys.fullscreen).toBe("Shift+Super+KeyS");
    await expect.poll(() => mainButton(page).textContent()).toBe("Umschalt+Super+S");
    await expect.poll(() => commands()).toContain("resume_hotkeys");
    expect(
      commands().filter((name) => /hotkeys|set_settings/u.test(name) && name !== "get_settings"),
    ).toEqual(["suspend_hotkeys", "set_settings", "resume_hotkeys"]);
    await page.close();
  });

  it.each([
    ["Escape", (page: Page) => page.keyboard.press("Control+Escape")],
    ["leaving the button", (page: Page) => page.locator(".panel-title").click()],
    ["a second click", (page: Page) => mainButton(page).click()],
  ])("%s ends listening without a save", async (_name, end) => {
    const { page } = await openSettings("?tab=hotkeys");
    await listen(page, "Vollbild aufnehmen");
    await page.keyboard.press("KeyA"); // a letter alone is no hotkey: still listening
    await expect.poll(() => commands()).toContain("suspend_hotkeys");
    expect(await mainButton(page).textContent()).toBe("Kürzel drücken …");
    await end(page);
    await expect.poll(() => commands()).toContain("resume_hotkeys");
    expect(await mainButton(page).textContent()).toBe("Strg+Umschalt+1");
    expect(fake.saved).toEqual([]);
    expect(fake.suspended).toBe(false);
    await page.close();
  });

  it("× saves none and hides itself", async () => {
    const { page } = await openSettings("?tab=hotkeys");
    await row(page, "Vollbild aufnehmen").getByRole("button", { name: "Kürzel entfernen" }).click();
    expect((await lastSaved(1)).hotkeys.fullscreen).toBeNull();
    await expect.poll(() => mainButton(page).textContent()).toBe("Aufnehmen");
    expect(await row(page, "Vollbild aufnehmen").locator(".clear").count()).toBe(0);
    expect(commands()).not.toContain("suspend_hotkeys");
    await page.close();
  });
});

describe("welcome view", () => {
  const terms = (page: Page) => page.locator(".welcome-keys dt").allTextContents();

  it.each([
    [
      true,
      "Tovrin läuft jetzt im Infobereich der Taskleiste unten rechts und wartet auf dein erstes Bildschirmfoto.",
    ],
    [
      false,
      "Tovrin läuft jetzt im Hintergrund und wartet auf dein erstes Bildschirmfoto. Diese Arbeitsumgebung zeigt kein Symbol im Infobereich: Starte Tovrin einfach noch einmal, dann öffnen sich die Einstellungen.",
    ],
  ])("with a tray host %s says where the program is", async (trayHost, lead) => {
    fake.setGiven({ trayHost });
    const { page } = await open(fake, "welcome", "", { size: welcomeSize });
    await expect
      .poll(async () =>
        ((await page.locator(".welcome-lead").textContent()) ?? "").replace(/\s+/gu, " "),
      )
      .toBe(lead);
    // Everything fits the fixed window.
    expect(await page.evaluate(() => document.documentElement.scrollHeight)).toBeLessThanOrEqual(
      welcomeSize.height,
    );
    await page.close();
  });

  it("shows a hotkey refused at start as not available, with the reason", async () => {
    fake.setGiven({ refused: { "Control+Alt+CmdOrCtrl+O": taken }, started: true, trayHost: true });
    const { page } = await open(fake, "welcome", "", { size: welcomeSize });
    const refused = page.locator(".welcome-keys div", { hasText: "Text oder QR-Code erkennen" });
    await expect
      .poll(() => refused.locator(".welcome-refused").textContent())
      .toBe(`Kürzel nicht verfügbar: ${taken}`);
    expect(await page.locator(".welcome-keys dt.refused").allTextContents()).toEqual([
      "Strg+Alt+O",
    ]);
    expect(await page.locator(".welcome-refused").count()).toBe(1);
    expect(await page.evaluate(() => document.documentElement.scrollHeight)).toBeLessThanOrEqual(
      welcomeSize.height,
    );
    await page.close();
  });

  it("shows dashes until the settings arrive, then the three labels", async () => {
    fake.setGiven({});
    const release = fake.hold("get_settings");
    const { page, errors } = await open(fake, "welcome", "", {
      size: welcomeSize,
    });
    await page.locator(".welcome h1").waitFor();
    expect(await terms(page)).toEqual(["–", "–", "–"]);
    release();
    await expect
      .poll(() => terms(page))
      .toEqual(["Strg+Umschalt+2", "Strg+Umschalt+1", "Strg+Alt+O"]);
    expect(await page.locator(".welcome-keys dt kbd").count()).toBe(3);
    expect(await page.locator(".welcome-note").textContent()).toBe(
      "Alle Kürzel kannst du in den Einstellungen ändern. Tovrin startet auf Wunsch mit der Anmeldung.",
    );
    expect(errors).toEqual([]);
    await page.close();
  });

  const sent = () =>
    fake.requests
      .filter((call) => call.command === "run_action" || call.command === "close_window")
      .map((call) => (call.payload.kind === "json" ? `${call.command} ${call.payload.text}` : ""));

  it.each([
    ["Fertig", null, ["close_window {}"]],
    ["Einstellungen", null, ['run_action {"id":"settings"}', "close_window {}"]],
    ["Bereich aufnehmen", null, ['run_action {"id":"capture-area"}', "close_window {}"]],
    ["Bereich aufnehmen", "Aufnahme fehlgeschlagen", ['run_action {"id":"capture-area"}']],
  ])("%s (run_action rejected: %s) sends %j", async (button, rejection, expected) => {
    fake.actionRejection = rejection;
    const { page } = await open(fake, "welcome", "", { size: welcomeSize });
    await page.getByRole("button", { name: button, exact: true }).click();
    await expect.poll(() => sent()).toEqual(expected);
    // Nothing follows a rejection: the window stays.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(sent()).toEqual(expected);
    await page.close();
  });
});

describe("permission view", () => {
  it("shows the status line only after the first answer and keeps asking every 1.5 s", async () => {
    const release = fake.hold("screen_access");
    const { page } = await open(fake, "permission", "", {
      size: permissionSize,
      beforeLoad: (p) => p.clock.install(),
    });
    await page.locator(".permission h1").waitFor();
    const asked = () => commands().filter((name) => name === "screen_access").length;
    await expect.poll(asked).toBe(1);
    expect(await page.locator(".status").count()).toBe(0);
    release();
    await expect
      .poll(() => page.locator(".status").textContent())
      .toBe("Freigabe erkannt. Bitte jetzt neu starten.");
    await page.clock.runFor(1500);
    await expect.poll(asked).toBe(2);
    await page.clock.runFor(1500);
    await expect.poll(asked).toBe(3);
    expect(await page.locator(".status").count()).toBe(1);
    await page.close();
  });
});
