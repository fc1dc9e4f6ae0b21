// The first-start greeting: where the program lives, three of its hotkeys, and three ways on.
import { Button, Kbd } from "../../controls";
import { fireAndForget } from "../../base/fire";
import { isMac } from "../../base/platform";
import { useSettings } from "../../hooks";
import { closeWindow, runAction } from "../../ipc";
import type { ActionId, Hotkeys } from "../../ipc";
import { acceleratorLabel } from "../accelerators/accelerators";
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

export function WelcomeView() {
  const settings = useSettings();
  return (
    <main class="welcome">
      <img class="welcome-icon" src="/icon.png" width={72} height={72} alt="" />
      <h1>Installation erfolgreich</h1>
      <p class="welcome-lead">
        {"Tovrin läuft jetzt "}
        {isMac ? "in der Menüleiste oben rechts" : "im Infobereich der Taskleiste unten rechts"}
        {" und wartet auf dein erstes Bildschirmfoto."}
      </p>
      <dl class="welcome-keys">
        {welcomeKeys.map(([key, label]) => {
          const accelerator = settings?.hotkeys[key] ?? null;
          return (
            <div key={key}>
              <dt>{accelerator === null ? "–" : <Kbd>{acceleratorLabel(accelerator)}</Kbd>}</dt>
              <dd>{label}</dd>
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
