// The editor window: the current shot (following shot-ready) in an editor of its own per shot
// id, or the empty state; files dropped on the window are opened as a new shot.
import { useEffect, useRef } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { Button, DragRegion } from "../../controls";
import { useEditorShot, useSettings } from "../../hooks";
import { openImages, runAction } from "../../ipc";
import { onFileDrop } from "../../ipc/shell";
import { EditorView } from "./editor-view";
import "./editor.css";

// Drops the page gets without the shell's help (a view test, or WebKit handing one through)
// must not navigate away or open the file.
function refuseDrop(event: DragEvent): void {
  event.preventDefault();
}

export function EditorRoot() {
  // The last editor's room for its canvas: a new shot's first look is made to that size.
  const room = useRef<{ width: number; height: number } | null>(null);
  const { shot, loading } = useEditorShot(() => room.current);
  const settings = useSettings();
  useEffect(() => {
    let mounted = true;
    let unsubscribe: (() => void) | null = null;
    onFileDrop((event) => {
      if (event.type === "drop" && event.paths.length > 0) {
        fireAndForget(() => openImages(event.paths))();
      }
    }).then(
      (off) => (mounted ? (unsubscribe = off) : off()),
      (error: unknown) => console.error(error),
    );
    document.addEventListener("dragover", refuseDrop);
    document.addEventListener("drop", refuseDrop);
    return () => {
      mounted = false;
      unsubscribe?.();
      document.removeEventListener("dragover", refuseDrop);
      document.removeEventListener("drop", refuseDrop);
    };
  }, []);
  if (shot === null) return <EditorEmpty />;
  return (
    <EditorView
      key={shot.info.id}
      shot={shot}
      replacing={loading}
      settings={settings}
      onRoom={(size) => (room.current = size)}
    />
  );
}

export function EditorEmpty() {
  return (
    <div class="editor">
      <DragRegion as="header" class="toolbar">
        <div class="crumb">
          <span>Tovrin</span>
        </div>
      </DragRegion>
      <main class="stage">
        <div class="empty">
          <p>Noch keine Aufnahme.</p>
          <div class="empty-actions">
            <Button onClick={fireAndForget(() => runAction("capture-area"))}>
              Bereich aufnehmen
            </Button>
            <Button onClick={fireAndForget(() => runAction("capture-fullscreen"))}>Vollbild</Button>
            <Button onClick={fireAndForget(() => runAction("open-file"))}>Bild öffnen …</Button>
          </div>
        </div>
      </main>
    </div>
  );
}
