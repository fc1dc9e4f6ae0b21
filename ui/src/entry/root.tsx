import type { ComponentType } from "preact";
import { assertNever } from "../base/assert";
import { routeView, type ViewId } from "./routing";
import { EditorRoot } from "../views/editor/editor-root";
import { OverlayView } from "../views/overlay/overlay-view";
import { PinView } from "../views/pin/pin-view";
import { PermissionView } from "../views/permission/permission-view";
import { SettingsView } from "../views/settings/settings-view";
import { WelcomeView } from "../views/welcome/welcome-view";
import { RecordingBar } from "../views/recording/recording-bar";
import { RecordingFrame } from "../views/recording/recording-frame";
import { ThumbnailView } from "../views/thumbnail/thumbnail-view";

function viewFor(id: ViewId): ComponentType {
  switch (id) {
    case "overlay":
      return OverlayView;
    case "pin":
      return PinView;
    case "permission":
      return PermissionView;
    case "recording-bar":
      return RecordingBar;
    case "recording-frame":
      return RecordingFrame;
    case "settings":
      return SettingsView;
    case "thumbnail":
      return ThumbnailView;
    case "welcome":
      return WelcomeView;
    case "editor":
      return EditorRoot;
    default:
      return assertNever(id);
  }
}

export function Root({ label }: { label: string }) {
  const View = viewFor(routeView(label));
  return <View />;
}
