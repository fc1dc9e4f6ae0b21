// The editor's mark shadows, drawn in pieces or kept, against one plain shadowBlur drawing in
// Chromium, on a busy generated picture: every channel within 3 of 255.
import { build } from "esbuild";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { ShadowRow } from "../../bench/shadow-cases";
import { launchChromium } from "./harness";

const here = dirname(fileURLToPath(import.meta.url));
let browser: Browser;
let script: string;

beforeAll(async () => {
  const bundle = await build({
    stdin: {
      contents: `
        import { shadowDifferences } from "./bench/shadow-cases";
        const picture = document.createElement("canvas");
        picture.width = 1200;
        picture.height = 800;
        const ctx = picture.getContext("2d");
        for (let y = 0; y < 800; y += 8)
          for (let x = 0; x < 1200; x += 8) {
            ctx.fillStyle = "rgb(" + ((x * 5) % 216 + 40) + "," + ((y * 7) % 216 + 40) + "," + (((x + y) * 3) % 256) + ")";
            ctx.fillRect(x, y, 8, 8);
          }
        window.shadowRows = shadowDifferences("pattern", picture);`,
      resolveDir: join(here, "../.."),
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
  });
  script = bundle.outputFiles[0]?.text ?? "";
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

it("keeps every shadowed mark kind and a growing stroke within 3 of 255 of plain shadowBlur", async () => {
  const page = await browser.newPage();
  await page.addScriptTag({ content: script });
  const rows = await page.evaluate(
    () => (window as unknown as { shadowRows: ShadowRow[] }).shadowRows,
  );
  expect(rows.map((row) => row.scenario)).toEqual([
    "outline rect over 80 %",
    "filled rect over 80 %",
    "stroke of 3,000 points",
    "arrow across 60 %",
    "arrow, renderer benchmark's",
    "dashed line across 50 %",
    "outline oval over 50 %",
    "counter",
    "label",
    "stroke grown to 3,000 points",
  ]);
  for (const row of rows) expect(row.maxChannel, row.scenario).toBeLessThanOrEqual(3);
  await page.close();
});
