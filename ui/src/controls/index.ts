export { Button, IconButton, Kbd, Switch, VisuallyHidden } from "./controls";
export { CheckOption, SettingsRow } from "./settings-row";
