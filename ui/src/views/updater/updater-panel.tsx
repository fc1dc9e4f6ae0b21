// The content of the settings window's Updates tab. For now it carries only the automatic
// check's switch; the check and installation rows come with the updater.
import { CheckOption, SettingsRow } from "../../controls";

export function UpdaterPanel({
  autoCheck,
  onChange,
}: {
  autoCheck: boolean;
  onChange: (autoCheck: boolean) => void;
}) {
  return (
    <SettingsRow label="Automatisch">
      <CheckOption
        checked={autoCheck}
        label="Beim Start und täglich nach Updates suchen"
        onChange={onChange}
      />
    </SettingsRow>
  );
}
