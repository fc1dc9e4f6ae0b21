import type { ComponentType } from "preact";
import { assertNever } from "./assert";
import { routeView, type ViewId } from "./routing";
import { EditorRoot } from "../views/editor/editor-root";
import { Placeholder } from "../views/placeholder/placeholder";
import { RecordingBar } from "../views/recording/recording-bar";
import { RecordingFrame } from "../views/recording/recording-frame";

// Views not built yet show a placeholder carrying their own name.
function viewFor(id: ViewId): ComponentType {
  switch (id) {
    case "overlay":
      return () => <Placeholder name="OverlayView" />;
    case "pin":
      return () => <Placeholder name="PinView" />;
    case "permission":
      return () => <Placeholder name="PermissionView" />;
    case "recording-bar":
      return RecordingBar;
    case "recording-frame":
      return RecordingFrame;
    case "settings":
      return () => <Placeholder name="SettingsView" />;
    case "thumbnail":
      return () => <Placeholder name="ThumbnailView" />;
    case "welcome":
      return () => <Placeholder name="WelcomeView" />;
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
