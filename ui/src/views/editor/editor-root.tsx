// Stand-in for the editor until it is built: shows the current shot and follows `shot-ready`.
import { useShot } from "../../hooks";

export function EditorRoot() {
  const shot = useShot();
  return (
    <div class="placeholder" data-placeholder="EditorRoot">
      {shot && (
        <img
          src={shot.image.src}
          alt=""
          data-shot-id={shot.info.id}
          width={shot.info.width / shot.info.scale}
          height={shot.info.height / shot.info.scale}
        />
      )}
    </div>
  );
}
