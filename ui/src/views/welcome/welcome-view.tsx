// The first-start greeting: where the program lives, three of its hotkeys, and three ways on.
import { Button, Kbd } from "../../controls";
import { fireAndForget } from "../../base/fire";
import { isMac } from "../../base/platform";
import { useProgramStatus, useSettings } from "../../hooks";
import { closeWindow, runAction } from "../../ipc";
import type { ActionId, Hotkeys, ProgramStatus } from "../../ipc";
import { acceleratorLabel, refusalOf, refusedPrefix } from "../accelerators/accelerators";
import "./welcome.css";

export const welcomeKeys: ReadonlyArray<readonly [keyof Hotkeys, string]> = [
  ["area", "Bereich aufnehmen"],
  ["fullscreen", "Vollbild aufnehmen"],
  ["ocr", "Text oder QR-Code erkennen"],
];

// The window closes only after the action was accepted.
function runAndClose(id: ActionId): () => void {
  return fireAndForget(async () => {
    await runAction(id);
    await closeWindow();
  });
}

// Where the program can be found: the tray where a desktop shows one, else the hotkeys and a
// second start, which opens the settings. Nothing until the program has said which.
function WhereItLives({ status }: { status: ProgramStatus | null }) {
  if (isMac) {
    return (
      <p class="welcome-lead">
        Tovrin läuft jetzt in der Menüleiste oben rechts und wartet auf dein erstes Bildschirmfoto.
      </p>
    );
  }
  if (status === null) return <p class="welcome-lead" />;
  if (status.trayShown) {
    return (
      <p class="welcome-lead">
        Tovrin läuft jetzt im Infobereich der Taskleiste unten rechts und wartet auf dein erstes
        Bildschirmfoto.
      </p>
    );
  }
  return (
    <p class="welcome-lead">
      Tovrin läuft jetzt im Hintergrund und wartet auf dein erstes Bildschirmfoto. Diese
      Arbeitsumgebung zeigt kein Symbol im Infobereich: Starte Tovrin einfach noch einmal, dann
      öffnen sich die Einstellungen.
    </p>
  );
}

export function WelcomeView() {
  const settings = useSettings();
  const status = useProgramStatus();
  return (
    <main class="welcome">
      <img class="welcome-icon" src="/icon.png" width={72} height={72} alt="" />
      <h1>Installation erfolgreich</h1>
      <WhereItLives status={status} />
      <dl class="welcome-keys">
        {welcomeKeys.map(([key, label]) => {
          const accelerator = settings?.hotkeys[key] ?? null;
          const refused = refusalOf(accelerator, status?.refusedHotkeys ?? []);
          return (
            <div key={key}>
              <dt class={refused === null ? undefined : "refused"}>
                {accelerator === null ? "–" : <Kbd>{acceleratorLabel(accelerator)}</Kbd>}
              </dt>
              <dd>
                {label}
                {refused !== null && <span class="welcome-refused">{refusedPrefix + refused}</span>}
              </dd>
            </div>
          );
        })}
      </dl>
      <p class="welcome-note">
        {isMac
          ? "Beim ersten Aufnehmen fragt macOS nach der Berechtigung „Bildschirmaufnahme“. Erlaube sie und starte Tovrin danach einmal neu."
          : "Alle Kürzel kannst du in den Einstellungen ändern. Tovrin startet auf Wunsch mit der Anmeldung."}
      </p>
      <div class="welcome-actions">
        <Button onClick={runAndClose("settings")}>Einstellungen</Button>
        <Button variant="primary" onClick={runAndClose("capture-area")}>
          Bereich aufnehmen
        </Button>
        <Button onClick={fireAndForget(closeWindow)}>Fertig</Button>
      </div>
    </main>
  );
}
