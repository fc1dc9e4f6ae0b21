// The content of the settings window's Updates tab: the installed version, the state of the
// check or installation, the check button, the automatic check's switch and what a check sends.
import { useEffect, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { CheckOption, SettingsRow } from "../../controls";
import {
  appVersion,
  checkForUpdate,
  fetchAvailableUpdate,
  installUpdate,
  onUpdateProgress,
} from "../../ipc";
import { isBusy, statusText, UpdaterFlow, type UpdateStatus } from "./updater-status";

// The host of the release manifest in config/tovrin.conf.json, and who runs it.
const manifestHost = "releases.tovrin.org";
const manifestService = "tovrin.org";

export function UpdaterPanel({
  autoCheck,
  onChange,
}: {
  autoCheck: boolean;
  onChange: (autoCheck: boolean) => void;
}) {
  const [version, setVersion] = useState("");
  const [status, setStatus] = useState<UpdateStatus>({ kind: "checking" });
  const [flow, setFlow] = useState<UpdaterFlow | null>(null);

  useEffect(() => {
    const created = new UpdaterFlow(
      {
        availableUpdate: fetchAvailableUpdate,
        checkForUpdate,
        installUpdate,
      },
      setStatus,
    );
    setFlow(created);
    let stop: (() => void) | null = null;
    let gone = false;
    // Subscribed before anything is asked, so no payload of this panel's install is missed.
    void onUpdateProgress((progress) => created.progress(progress)).then((unlisten) => {
      if (gone) unlisten();
      else stop = unlisten;
    });
    fireAndForget(async () => {
      setVersion(await appVersion());
      await created.start();
    })();
    return () => {
      gone = true;
      created.close();
      stop?.();
    };
  }, []);

  return (
    <>
      <SettingsRow label="Installierte Version">{version}</SettingsRow>
      <SettingsRow label="Status">
        <output aria-live="polite">{statusText(status)}</output>
      </SettingsRow>
      <SettingsRow label="">
        <button
          type="button"
          disabled={isBusy(status) || flow === null}
          onClick={fireAndForget(async () => flow?.checkAndInstall())}
        >
          Nach Updates suchen
        </button>
      </SettingsRow>
      <hr />
      <SettingsRow label="Automatisch">
        <CheckOption
          checked={autoCheck}
          label="Beim Start und täglich nach Updates suchen"
          onChange={onChange}
        />
      </SettingsRow>
      <p class="note">
        Eine neue Version wird heruntergeladen, geprüft und installiert; danach startet Tovrin von
        selbst neu. Bei der Suche lädt die App nur eine kleine Versionsdatei von {manifestHost}.
        Aufnahmen und persönliche Daten werden nicht übertragen; {manifestService} sieht wie bei
        jedem Abruf deine IP-Adresse. Das Update wird vor der Installation anhand einer Signatur
        geprüft.
      </p>
    </>
  );
}

// The Updates tab of a copy the system's package manager updates (a package in a system
// folder, or a build without an update key): the version, and where updates come from. It
// checks nothing.
export function SystemUpdatesPanel() {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let shown = true;
    fireAndForget(async () => {
      const installed = await appVersion();
      if (shown) setVersion(installed);
    })();
    return () => {
      shown = false;
    };
  }, []);
  return (
    <>
      <SettingsRow label="Installierte Version">{version}</SettingsRow>
      <p class="note">Tovrin wird über die Paketverwaltung des Systems aktualisiert.</p>
    </>
  );
}
