export { Button, IconButton, Kbd, Switch, VisuallyHidden } from "./controls";
export { DragRegion, dragThreshold, dragTracker, useWindowDrag } from "./drag-region";
export type { DragRegionProps, DragTracker } from "./drag-region";
