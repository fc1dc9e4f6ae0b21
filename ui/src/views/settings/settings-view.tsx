// The settings window: five tabs over one copy of the settings record. Every change sends the
// whole record at once; the answer lists the hotkeys that could not be registered.
import { useEffect, useRef, useState } from "preact/hooks";
import type { ComponentChildren } from "preact";
import { CheckOption, SettingsRow } from "../../controls";
import { fireAndForget } from "../../base/fire";
import { isMac } from "../../base/platform";
import { firstSettingsTab, settingsTabs, validTab, type SettingsTab } from "./tabs";
import {
  chooseSaveFolder,
  getSettings,
  onSettingsTab,
  queryProgramStatus,
  setSettings,
} from "../../ipc";
import type { Hotkeys, ProgramStatus, Settings } from "../../ipc";
import {
  acceleratorLabel,
  refusalLine,
  refusalOf,
  refusedPrefix,
  sameKeysAs,
} from "../accelerators/accelerators";
import { HotkeyRecorder } from "../accelerators/hotkey-recorder";
import { SystemUpdatesPanel, UpdaterPanel } from "../updater/updater-panel";
import "./settings.css";

const tabLabels: Readonly<Record<SettingsTab, string>> = {
  general: "Allgemein",
  hotkeys: "Tastenkürzel",
  t3: "T3 Code",
  updates: "Updates",
  advanced: "Erweitert",
};

export const hotkeyRows: ReadonlyArray<readonly [keyof Hotkeys, string]> = [
  ["fullscreen", "Vollbild aufnehmen"],
  ["area", "Bereich aufnehmen"],
  ["repeatArea", "Bereich wiederholen"],
  ["anyWindow", "Fenster wählen"],
  ["activeWindow", "Aktives Fenster"],
  ["ocr", "Text / QR-Code erkennen"],
  ["record", "Bildschirmaufnahme (Bereich)"],
  ["recordFullscreen", "Bildschirmaufnahme (Vollbild)"],
  ["showApp", "Editor zeigen"],
];

// What each hotkey starts, as a refusal names the action that already holds a combination.
const hotkeyNames: Readonly<Record<keyof Hotkeys, string>> = {
  ...(Object.fromEntries(hotkeyRows) as Record<keyof Hotkeys, string>),
  t3Area: "Bereich in T3 Code einfügen",
};

// The action each hotkey starts, as `tovrin --action <id>` names it.
const hotkeyActions: Readonly<Record<keyof Hotkeys, string>> = {
  fullscreen: "capture-fullscreen",
  area: "capture-area",
  t3Area: "capture-area-t3",
  repeatArea: "capture-repeat-area",
  anyWindow: "capture-any-window",
  activeWindow: "capture-active-window",
  ocr: "recognize-text",
  record: "record-area",
  recordFullscreen: "record-fullscreen",
  showApp: "show-app",
};

const desktopShortcutsNote =
  "Dieser Desktop vergibt Tastenkürzel in seinen eigenen Tastatureinstellungen. Lege dort für jede Aktion ein Kürzel mit ihrem Befehl an.";

// Where the program can take no hotkeys, the command the desktop's own shortcut runs.
function ActionCommand({ hotkey }: { hotkey: keyof Hotkeys }) {
  return <code class="action-command">{`tovrin --action ${hotkeyActions[hotkey]}`}</code>;
}

// A hotkey row's recorder and, while the program could not bind its combination, why.
function HotkeyControl({
  value,
  refused,
  onChange,
}: {
  value: string | null;
  refused: readonly string[];
  onChange: (value: string | null) => void;
}) {
  const reason = refusalOf(value, refused);
  return (
    <>
      <HotkeyRecorder value={value} onChange={onChange} />
      {reason !== null && <span class="refused">{refusedPrefix + reason}</span>}
    </>
  );
}

type Patch = Partial<Settings>;
type Update = (patch: Patch) => void;

// A drop-down over a fixed set of values; an unknown choice falls back to the default.
function Choice<T extends string>({
  value,
  options,
  fallback,
  onChange,
}: {
  value: T;
  options: ReadonlyArray<readonly [T, string]>;
  fallback: T;
  onChange: (value: T) => void;
}) {
  return (
    <select
      value={value}
      onChange={(event) => {
        const chosen = event.currentTarget.value;
        onChange(options.find(([known]) => known === chosen)?.[0] ?? fallback);
      }}
    >
      {options.map(([option, label]) => (
        <option key={option} value={option}>
          {label}
        </option>
      ))}
    </select>
  );
}

function Note({ children }: { children: ComponentChildren }) {
  return <p class="note">{children}</p>;
}

function GeneralTab({
  settings,
  defaultFolder,
  update,
  pickSaveFolder,
}: {
  settings: Settings;
  defaultFolder: string | null;
  update: Update;
  pickSaveFolder: () => void;
}) {
  // Without a folder of its own: where captures really go (the home folder when there is no
  // desktop folder).
  const folder = settings.saveFolder ?? defaultFolder ?? "Schreibtisch";
  const after = settings.afterCapture;
  return (
    <>
      <SettingsRow label="Ordner für Bilder">
        <button type="button" class="path" title={folder} onClick={pickSaveFolder}>
          {folder}
        </button>
      </SettingsRow>
      <SettingsRow label="Format">
        <CheckOption
          radioGroup="format"
          checked={settings.saveFormat === "png"}
          label="PNG"
          onChange={(on) => on && update({ saveFormat: "png" })}
        />
        <CheckOption
          radioGroup="format"
          checked={settings.saveFormat === "auto"}
          label="Automatisch (PNG oder JPEG)"
          onChange={(on) => on && update({ saveFormat: "auto" })}
        />
      </SettingsRow>
      <SettingsRow label="HiDPI-Bilder">
        <CheckOption
          checked={settings.downscaleOnSave}
          label="Beim Speichern auf 1× verkleinern"
          onChange={(downscaleOnSave) => update({ downscaleOnSave })}
        />
      </SettingsRow>
      <hr />
      <SettingsRow label="Nach der Aufnahme">
        <CheckOption
          checked={after.show}
          label="Zeigen"
          onChange={(show) => update({ afterCapture: { ...after, show } })}
        />
        <CheckOption
          checked={after.copy}
          label="Kopieren"
          onChange={(copy) => update({ afterCapture: { ...after, copy } })}
        />
        <CheckOption
          checked={after.save}
          label="Speichern"
          onChange={(save) => update({ afterCapture: { ...after, save } })}
        />
      </SettingsRow>
      <SettingsRow label="Bereich öffnet">
        <Choice
          value={settings.areaOpens}
          options={[
            ["editor", "Editor"],
            ["thumbnail", "Vorschau"],
          ]}
          fallback="editor"
          onChange={(areaOpens) => update({ areaOpens })}
        />
      </SettingsRow>
      <SettingsRow label="Vorschau schließen">
        <Choice
          value={settings.thumbnailClosing}
          options={[
            ["manual", "Mit Schließen-Knopf"],
            ["automatic", "Automatisch (Klick daneben)"],
          ]}
          fallback="manual"
          onChange={(thumbnailClosing) => update({ thumbnailClosing })}
        />
      </SettingsRow>
      <hr />
      <SettingsRow label="Autostart">
        <CheckOption
          checked={settings.launchAtLogin}
          label="Beim Anmelden starten"
          onChange={(launchAtLogin) => update({ launchAtLogin })}
        />
      </SettingsRow>
    </>
  );
}

type SetHotkey = (key: keyof Hotkeys) => (value: string | null) => void;

function HotkeysTab({
  settings,
  refused,
  setHotkey,
  byDesktop,
}: {
  settings: Settings;
  refused: readonly string[];
  setHotkey: SetHotkey;
  byDesktop: boolean;
}) {
  if (byDesktop)
    return (
      <>
        <Note>{desktopShortcutsNote}</Note>
        {hotkeyRows.map(([key, label]) => (
          <SettingsRow key={key} label={label}>
            <ActionCommand hotkey={key} />
          </SettingsRow>
        ))}
      </>
    );
  return (
    <>
      {hotkeyRows.map(([key, label]) => (
        <SettingsRow key={key} label={label}>
          <HotkeyControl
            value={settings.hotkeys[key]}
            refused={refused}
            onChange={setHotkey(key)}
          />
        </SettingsRow>
      ))}
      <Note>
        {isMac
          ? "Um ⇧⌘3 / ⇧⌘4 zu verwenden, schalte die Bildschirmfoto-Kürzel unter Systemeinstellungen → Tastatur → Tastaturkurzbefehle → Bildschirmfotos aus."
          : "Die Druck-Taste belegt oft die Arbeitsumgebung selbst. Soll Tovrin sie nutzen, gib sie in den Tastatureinstellungen der Arbeitsumgebung frei."}
      </Note>
    </>
  );
}

function T3Tab({
  settings,
  refused,
  update,
  setHotkey,
  byDesktop,
}: {
  settings: Settings;
  refused: readonly string[];
  update: Update;
  setHotkey: SetHotkey;
  byDesktop: boolean;
}) {
  return (
    <>
      {byDesktop && <Note>{desktopShortcutsNote}</Note>}
      <SettingsRow label="Bereich einfügen">
        {byDesktop ? (
          <ActionCommand hotkey="t3Area" />
        ) : (
          <HotkeyControl
            value={settings.hotkeys.t3Area}
            refused={refused}
            onChange={setHotkey("t3Area")}
          />
        )}
      </SettingsRow>
      <SettingsRow label="Fenster erkennen an">
        <input
          type="text"
          value={settings.t3Window}
          aria-label="Name des T3-Code-Fensters"
          placeholder="T3 Code"
          onInput={(event) => update({ t3Window: event.currentTarget.value })}
        />
      </SettingsRow>
      <Note>
        Mit dem Kürzel wählst du einen Bildschirmbereich. Tovrin legt ihn in die Zwischenablage,
        holt das offene T3-Code-Fenster nach vorn und fügt das Bild dort ein (
        {isMac ? "⌘V" : "Strg+V"}). Es erscheint als Anhang im Eingabefeld; abgeschickt wird nichts.
      </Note>
      <Note>
        Das Fenster wird am Namen der App oder des Fensters erkannt. „T3 Code“ passt auf die
        Desktop-App und auf einen Browser-Tab, dessen Seitentitel so beginnt. Gibt es mehrere
        Treffer, gilt das vorderste Fenster. Findet Tovrin keines, bleibt das Bild in der
        Zwischenablage.
      </Note>
      <Note>
        {isMac
          ? "Beim ersten Mal fragt macOS nach der Freigabe unter Systemeinstellungen → Datenschutz & Sicherheit → Bedienungshilfen. Ohne sie kann Tovrin das Einfügen nicht auslösen."
          : "Läuft T3 Code auf einer anderen Anzeige oder in einer anderen Sitzung, kann Tovrin dort nichts einfügen."}
      </Note>
    </>
  );
}

function AdvancedTab({ settings, update }: { settings: Settings; update: Update }) {
  return (
    <>
      <SettingsRow label="Mauszeiger">
        <Choice
          value={settings.captureCursor}
          options={[
            ["auto", "Nur bei Vollbild"],
            ["include", "Immer aufnehmen"],
            ["exclude", "Nie aufnehmen"],
          ]}
          fallback="auto"
          onChange={(captureCursor) => update({ captureCursor })}
        />
      </SettingsRow>
      <SettingsRow label="Texterkennung">
        <CheckOption
          checked={settings.ocrRemoveLineBreaks}
          label="Zeilenumbrüche entfernen"
          onChange={(ocrRemoveLineBreaks) => update({ ocrRemoveLineBreaks })}
        />
      </SettingsRow>
      <SettingsRow label="Esc im Editor">
        <CheckOption
          checked={settings.escCopies}
          label="Bild kopieren"
          onChange={(escCopies) => update({ escCopies })}
        />
        <CheckOption
          checked={settings.escSaves}
          label="Bild speichern"
          onChange={(escSaves) => update({ escSaves })}
        />
      </SettingsRow>
      <SettingsRow label="Editor">
        <CheckOption
          checked={settings.alwaysOnTop}
          label="Immer im Vordergrund"
          onChange={(alwaysOnTop) => update({ alwaysOnTop })}
        />
        <CheckOption
          checked={settings.preferActualSize}
          label="100 % bevorzugen, wenn das Bild passt"
          onChange={(preferActualSize) => update({ preferActualSize })}
        />
      </SettingsRow>
      <SettingsRow label="Farbformat">
        <Choice
          value={settings.colorFormat}
          options={[
            ["hex", "HEX (#RRGGBB)"],
            ["rgb", "RGB (r, g, b)"],
            ["cssRgba", "CSS rgba()"],
            ["oklch", "OKLCH"],
          ]}
          fallback="hex"
          onChange={(colorFormat) => update({ colorFormat })}
        />
      </SettingsRow>
    </>
  );
}

export function SettingsView() {
  const [tab, setTab] = useState<SettingsTab>(() => firstSettingsTab(window.location.search));
  const [settings, setShown] = useState<Settings | null>(null);
  const [problems, setProblems] = useState<string[]>([]);
  // The program's state on this desktop; "unknown" when it could not be asked.
  const [status, setStatus] = useState<ProgramStatus | "unknown" | null>(null);
  // The hotkeys the last registration refused: the start's, then each save that changed them.
  const [refused, setRefused] = useState<readonly string[]>([]);
  // Counts the back end's requests to show the Updates tab: each one starts the updater panel
  // afresh, also when the tab is already shown (a hidden window keeps its stale status).
  const [updatesAsked, setUpdatesAsked] = useState(0);
  // The copy of this moment: a folder answer that arrives late merges into it.
  const copy = useRef<Settings | null>(null);

  useEffect(() => {
    fireAndForget(async () => {
      const read = await getSettings();
      copy.current = read;
      setShown(read);
    })();
    queryProgramStatus().then(
      (known) => {
        setStatus(known);
        setRefused(known.refusedHotkeys);
      },
      (error: unknown) => {
        console.error(error);
        setStatus("unknown");
      },
    );
    let unlisten: (() => void) | null = null;
    let gone = false;
    onSettingsTab((asked) => {
      const next = validTab(asked) ?? "general";
      setTab(next);
      if (next === "updates") setUpdatesAsked((count) => count + 1);
    }).then(
      (stop) => (gone ? stop() : (unlisten = stop)),
      (error: unknown) => console.error(error),
    );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  if (settings === null) return null;
  const known = status === null || status === "unknown" ? null : status;
  const byDesktop = known?.shortcutsInDesktopSettings === true;

  const update: Update = (patch) => {
    if (copy.current === null) return;
    const previous = copy.current;
    const next = { ...previous, ...patch };
    copy.current = next;
    setShown(next);
    const registers = JSON.stringify(next.hotkeys) !== JSON.stringify(previous.hotkeys);
    setSettings(next).then(
      (failures) => {
        setProblems(failures.map(refusalLine));
        // An answer to a save that left the hotkeys alone registered nothing.
        if (registers) setRefused(failures);
      },
      // A save that failed says so in its own words: it is no hotkey's fault.
      (error: unknown) => setProblems([String(error)]),
    );
  };
  const setHotkey = (key: keyof Hotkeys) => (value: string | null) => {
    if (copy.current === null) return;
    const hotkeys = copy.current.hotkeys;
    if (value !== null) {
      const others = (Object.keys(hotkeys) as Array<keyof Hotkeys>)
        .filter((other) => other !== key)
        .map((other) => [other, hotkeys[other]] as const);
      const holder = sameKeysAs(value, others);
      if (holder !== null) {
        // Saved, it would start the other action: refused before anything is sent.
        setProblems([
          `${refusedPrefix}${acceleratorLabel(value)} gehört schon zu „${hotkeyNames[holder]}“`,
        ]);
        return;
      }
    }
    update({ hotkeys: { ...hotkeys, [key]: value } });
  };
  const pickSaveFolder = () => {
    chooseSaveFolder().then(
      (folder) => {
        if (folder !== null) update({ saveFolder: folder });
      },
      // A folder Tovrin cannot write into is refused; the reason is the user's to read.
      (error: unknown) => setProblems([String(error)]),
    );
  };

  return (
    <div class="settings">
      <nav class="tabs">
        {settingsTabs.map((id) => (
          <button
            key={id}
            type="button"
            aria-pressed={id === tab}
            class={id === tab ? "active" : undefined}
            onClick={() => setTab(id)}
          >
            {tabLabels[id]}
          </button>
        ))}
      </nav>
      <section class="panel">
        <h1 class="panel-title">{tabLabels[tab]}</h1>
        {tab === "general" && (
          <GeneralTab
            settings={settings}
            defaultFolder={known?.defaultSaveFolder ?? null}
            update={update}
            pickSaveFolder={pickSaveFolder}
          />
        )}
        {tab === "hotkeys" && (
          <HotkeysTab
            settings={settings}
            refused={refused}
            setHotkey={setHotkey}
            byDesktop={byDesktop}
          />
        )}
        {tab === "t3" && (
          <T3Tab
            settings={settings}
            refused={refused}
            update={update}
            setHotkey={setHotkey}
            byDesktop={byDesktop}
          />
        )}
        {/* The panel waits for the update road: a copy the system updates checks nothing. */}
        {tab === "updates" && status !== null && known?.updatesBySystem === true && (
          <SystemUpdatesPanel />
        )}
        {tab === "updates" && status !== null && known?.updatesBySystem !== true && (
          <UpdaterPanel
            key={updatesAsked}
            autoCheck={settings.autoUpdateCheck}
            onChange={(autoUpdateCheck) => update({ autoUpdateCheck })}
          />
        )}
        {tab === "advanced" && <AdvancedTab settings={settings} update={update} />}
        {problems.length > 0 && (
          <div class="problems">
            {problems.map((text, index) => (
              <p key={index}>{text}</p>
            ))}
          </div>
        )}
      </section>
    </div>
  );
}
