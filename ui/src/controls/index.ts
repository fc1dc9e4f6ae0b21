export { Button, IconButton, Kbd, Switch, VisuallyHidden } from "./controls";
