import { describe, expect, it } from "vitest";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { breach } from "./check-layers.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const at = (path) => join(ui, path);

describe("the page's layering", () => {
  it.each([
    ["src/hooks/hooks.ts", "src/editor/render/kept-image.ts", null],
    ["src/views/editor/rail.tsx", "src/hooks", null],
    ["src/views/settings/settings-view.tsx", "src/views/accelerators/accelerators.ts", null],
    ["src/editor/render/layers.ts", "src/editor/model/types.ts", null],
    ["src/main.tsx", "src/entry/root.tsx", null],
    ["src/entry/routing.ts", "../config/windows.json", null],
    ["src/editor/render/layers.test.ts", "tests/node-host.ts", null],
    ["src/editor/model/marks.ts", "src/views/editor/canvas.tsx", "editor imports views (up"],
    ["src/base/fire.ts", "src/ipc/commands.ts", "base imports ipc (up"],
    ["src/hooks/hooks.ts", "src/controls/controls.tsx", "hooks imports controls (sideways"],
    ["src/entry/root.tsx", "src/main.tsx", "entry imports src (up"],
    ["src/editor/render/layers.ts", "tests/node-host.ts", "outside the page's sources"],
    ["src/widgets/a.ts", "src/base/fire.ts", "src/widgets is in no layer"],
  ])("%s → %s", (from, to, reason) => {
    const found = breach(ui, at(from), at(to));
    if (reason === null) expect(found).toBeNull();
    else expect(found).toContain(reason);
  });
});
