// Builds the page into one folder: index.html, /assets/index-<hash>.js and .css, the fonts,
// and icon.png. Bundled for WebKit (Safari target) so CSS gets its -webkit- prefixes.
//   node scripts/build.mjs [outdir]
import { build } from "esbuild";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const out = resolve(process.argv[2] ?? join(ui, "dist"));

await rm(out, { recursive: true, force: true });
await mkdir(join(out, "assets"), { recursive: true });

const result = await build({
  absWorkingDir: ui,
  entryPoints: { index: "src/main.tsx" },
  bundle: true,
  minify: true,
  format: "esm",
  target: ["es2022", "safari17"],
  jsx: "automatic",
  jsxImportSource: "preact",
  outdir: join(out, "assets"),
  entryNames: "[name]-[hash]",
  assetNames: "[name]-[hash]",
  publicPath: "/assets",
  loader: { ".woff2": "file", ".png": "file" },
  metafile: true,
  logLevel: "warning",
});

const outputs = Object.keys(result.metafile.outputs).map((file) => basename(file));
const script = outputs.find((name) => name.startsWith("index-") && name.endsWith(".js"));
const style = outputs.find((name) => name.startsWith("index-") && name.endsWith(".css"));
if (!script || !style) throw new Error("page build produced no script or stylesheet");

const template = await readFile(join(ui, "index.html"), "utf8");
await writeFile(
  join(out, "index.html"),
  template.replace("%SCRIPT%", `/assets/${script}`).replace("%STYLE%", `/assets/${style}`),
);
await copyFile(join(ui, "public", "icon.png"), join(out, "icon.png"));
