// A hole in the one shade that dims the crop outside every spotlight; it takes no style.
import type { SpotlightMark } from "../model/types";
import { effectKind } from "./shared";

export const spotlight = effectKind<SpotlightMark>(
  { key: "s", label: "Spotlight" },
  "spotlight",
  {},
  (rect, _style, id) => ({
    id,
    kind: "spotlight",
    rect,
  }),
);
