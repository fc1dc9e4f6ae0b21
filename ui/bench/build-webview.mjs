// Bundles the pages of the web-view benchmark (bench/webview_bench.cpp) for WebKitGTK:
//   node bench/build-webview.mjs <output folder>
// Writes renderer.js (the renderer benchmark, reporting through a command), transfer.js
// (shot_png and export_image round trips through the page's own bindings) and settings.js
// (set_settings saves, plain and with a hotkey change) and shadow.js (the mark shadows drawn in
// pieces against plain shadowBlur).
import { build } from "esbuild";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, "../dist-bench"));
mkdirSync(out, { recursive: true });

for (const name of ["renderer", "transfer", "settings", "shadow"]) {
  await build({
    entryPoints: [join(here, `webview-${name}.ts`)],
    outfile: join(out, `${name}.js`),
    bundle: true,
    format: "esm",
    // The web view's engine: a Chrome-only target would leave WebKit prefixes out.
    target: ["es2022", "safari17"],
    minify: true,
    logLevel: "warning",
  });
}
console.log(`web-view benchmark pages in ${out}`);
