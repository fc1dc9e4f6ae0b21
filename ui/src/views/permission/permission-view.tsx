// Explains the screen-recording permission, offers the system settings and a restart, and
// asks every 1.5 s whether the permission has been granted. Its wording is for systems whose
// permission takes effect only after a restart.
import { useEffect, useState } from "preact/hooks";
import { Button } from "../../controls";
import { fireAndForget } from "../../base/fire";
import { openScreenAccessSettings, queryScreenAccess, restartApp } from "../../ipc";
import "./permission.css";

export const pollInterval = 1500;

export function PermissionView() {
  const [access, setAccess] = useState("denied");
  useEffect(() => {
    const ask = fireAndForget(async () => setAccess(await queryScreenAccess()));
    ask();
    const timer = window.setInterval(ask, pollInterval);
    return () => window.clearInterval(timer);
  }, []);
  return (
    <main class="permission">
      <h1>Bildschirmaufnahme erlauben</h1>
      <p>
        Tovrin braucht die Berechtigung „Bildschirm- und Systemaudioaufnahme“, sonst enthalten
        Aufnahmen nur den Schreibtischhintergrund.
      </p>
      <ol>
        <li>Systemeinstellungen öffnen.</li>
        <li>Tovrin in der Liste einschalten.</li>
        <li>Tovrin neu starten – macOS übernimmt die Freigabe erst danach.</li>
      </ol>
      <div class="actions">
        <Button onClick={fireAndForget(openScreenAccessSettings)}>
          Systemeinstellungen öffnen
        </Button>
        <Button variant="primary" onClick={fireAndForget(restartApp)}>
          Neu starten
        </Button>
      </div>
      {access === "granted" && <p class="status">Freigabe erkannt. Bitte jetzt neu starten.</p>}
    </main>
  );
}
