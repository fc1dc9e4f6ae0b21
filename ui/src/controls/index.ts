export { Button, IconButton, Kbd, VisuallyHidden } from "./controls";
export { CheckOption, SettingsRow } from "./settings-row";
export { DragRegion, dragThreshold, dragTracker, useWindowDrag } from "./drag-region";
export type { DragRegionProps, DragTracker } from "./drag-region";
