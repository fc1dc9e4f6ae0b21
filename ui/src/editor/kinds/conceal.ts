// Its box of the unannotated image pixelated or blurred, under every other mark.
import type { ConcealMark } from "../model/types";
import { effectKind } from "./shared";

export const conceal = effectKind<ConcealMark>(
  { key: "b", label: "Unkenntlich machen" },
  "conceal",
  { mode: "concealMode" },
  (rect, style, id) => ({ id, kind: "conceal", rect, mode: style.concealMode }),
);
