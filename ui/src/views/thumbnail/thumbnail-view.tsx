// The floating preview after a region capture: the shot with copy, save, edit and close. With
// automatic closing chosen it goes away when it loses the focus.
import { useEffect, useRef, useState } from "preact/hooks";
import { fireAndForget } from "../../base/fire";
import { DragRegion, IconButton } from "../../controls";
import { useSettings, useShot, type LoadedShot } from "../../hooks";
import { CloseIcon, CopyIcon, EditIcon, SaveIcon } from "../../icons";
import { closeWindow, editCurrent, exportShot, onFocusChanged } from "../../ipc";
import "./thumbnail.css";

const close = fireAndForget(closeWindow);
const edit = fireAndForget(editCurrent);

// Rebuilt for every shot (keyed by its id), so a new shot starts without a status.
function ThumbnailPanel({ shot }: { shot: LoadedShot }) {
  const [status, setStatus] = useState("");
  // A failed save in full: the bar has room for a word, the message needs its whole text.
  const [failure, setFailure] = useState<string | null>(null);
  const id = shot.info.id;

  // The window stays open when the copy fails.
  const copy = fireAndForget(async () => {
    await exportShot(id, { kind: "copy" });
    await closeWindow();
  });
  // Each press saves again; the back end picks a new name each time.
  const save = () => {
    exportShot(id, { kind: "save" }).then(
      () => {
        setFailure(null);
        setStatus("Gespeichert");
      },
      (error: unknown) => {
        setStatus("");
        setFailure(String(error));
      },
    );
  };

  return (
    <div class="thumbnail">
      <button type="button" class="thumbnail-image" title="Im Editor öffnen" onClick={edit}>
        <img src={shot.image.src} alt="Aufnahme" draggable={false} />
      </button>
      {failure !== null && (
        // A click puts it away; the next save tries again.
        <p class="thumbnail-failure" role="alert" onClick={() => setFailure(null)}>
          {failure}
        </p>
      )}
      <DragRegion class="thumbnail-bar">
        <IconButton tooltip="Kopieren" onClick={copy}>
          <CopyIcon />
        </IconButton>
        <IconButton tooltip="Speichern" onClick={save}>
          <SaveIcon />
        </IconButton>
        <IconButton tooltip="Bearbeiten" onClick={edit}>
          <EditIcon />
        </IconButton>
        <DragRegion as="span" class="thumbnail-status">
          {status}
        </DragRegion>
        <IconButton tooltip="Schließen" onClick={close}>
          <CloseIcon />
        </IconButton>
      </DragRegion>
    </div>
  );
}

export function ThumbnailView() {
  const shot = useShot();
  const settings = useSettings();
  // The focus handler is subscribed once and always reads the newest settings.
  const latest = useRef(settings);
  latest.current = settings;

  useEffect(() => {
    let mounted = true;
    let unsubscribe: (() => void) | null = null;
    onFocusChanged((focused) => {
      // A focus loss before the settings arrived leaves the window open.
      if (!focused && latest.current?.thumbnailClosing === "automatic") close();
    }).then(
      (stop) => {
        if (mounted) unsubscribe = stop;
        else stop();
      },
      (error: unknown) => console.error(error),
    );
    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, []);

  if (shot === null) return null;
  return <ThumbnailPanel key={shot.info.id} shot={shot} />;
}
