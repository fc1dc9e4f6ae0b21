// Elements that take typed text keep the editor's keys: the text box, text fields, editable
// content. Other controls (buttons, the colour field, drop-downs) do not.
const textInputTypes: ReadonlySet<string> = new Set([
  "text",
  "search",
  "url",
  "tel",
  "email",
  "password",
  "number",
]);

export function isTextEntry(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return textInputTypes.has(target.type);
  return target instanceof HTMLElement && target.isContentEditable;
}

// A press on the canvas gives the editor its keys back: a control that kept the focus loses
// it, while an open text box keeps it.
export function releaseControlFocus(): void {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body && !isTextEntry(active)) {
    active.blur();
  }
}
