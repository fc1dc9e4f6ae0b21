// The two building blocks of every settings page: a labelled row and a check box (or radio
// button) wrapped in its text, so a click on the text toggles it.
import type { ComponentChildren } from "preact";

export function SettingsRow({ label, children }: { label: string; children?: ComponentChildren }) {
  return (
    <div class="row">
      <span class="row-label">{label}</span>
      <div class="row-control">{children}</div>
    </div>
  );
}

type CheckOptionProps = {
  checked: boolean;
  label: string;
  onChange: (checked: boolean) => void;
  // Given a group name the option is a radio button of that group; a radio reports only being
  // selected.
  radioGroup?: string;
};

export function CheckOption({ checked, label, onChange, radioGroup }: CheckOptionProps) {
  return (
    <label class="check">
      <input
        type={radioGroup === undefined ? "checkbox" : "radio"}
        name={radioGroup}
        checked={checked}
        onChange={(event) => onChange(event.currentTarget.checked)}
      />
      <span>{label}</span>
    </label>
  );
}
