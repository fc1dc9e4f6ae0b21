// The text area over the canvas for the text mark being edited.
import { useEffect, useRef, useState } from "preact/hooks";
import { systemKeyHeld } from "../../base/system-key";
import { contrastColor } from "../../editor/model/colors";
import type { Rect, TextMark } from "../../editor/model/types";

export interface TextEditBoxProps {
  mark: TextMark;
  crop: Rect;
  scale: number;
  viewScale: number;
  onFinish: (text: string) => void;
  // Lets the canvas read what has been typed so far.
  bindText: (read: (() => string) | null) => void;
}

export function textBoxSize(text: string): { rows: number; cols: number } {
  const lines = text.split("\n");
  const longest = Math.max(...lines.map((line) => line.length));
  return { rows: lines.length, cols: Math.max(2, longest + 1) };
}

export function TextEditBox({
  mark,
  crop,
  scale,
  viewScale,
  onFinish,
  bindText,
}: TextEditBoxProps) {
  const [text, setText] = useState(mark.text);
  const ref = useRef<HTMLTextAreaElement>(null);
  const current = useRef(text);
  current.current = text;
  const done = useRef(false);
  const finish = () => {
    if (done.current) return;
    done.current = true;
    onFinish(current.current);
  };
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
    bindText(() => current.current);
    return () => bindText(null);
  }, []);
  const f = mark.size * scale * viewScale;
  const label = mark.textStyle === "label";
  const { rows, cols } = textBoxSize(text);
  return (
    <textarea
      ref={ref}
      class="text-editor"
      spellcheck={false}
      rows={rows}
      cols={cols}
      value={text}
      style={{
        left: `${(mark.origin.x - crop.x) * viewScale}px`,
        top: `${(mark.origin.y - crop.y) * viewScale}px`,
        fontSize: `${f}px`,
        color: label ? contrastColor(mark.color) : mark.color,
        background: label ? mark.color : "transparent",
        padding: label ? `${0.35 * f}px` : "0",
      }}
      onInput={(event) => setText(event.currentTarget.value)}
      onBlur={finish}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === "Escape" || (event.key === "Enter" && systemKeyHeld(event))) {
          event.preventDefault();
          finish();
        }
      }}
    />
  );
}
