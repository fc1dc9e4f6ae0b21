// Runs the renderer benchmark page in headless Chromium and prints ms per render.
//   node bench/run-bench.mjs [path to chromium]
import { build } from "esbuild";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
// The shared fixtures sit beside the repository, or one level further up from a worktree.
const screens = [
  resolve(here, "../../../shared/fixtures/screens"),
  resolve(here, "../../../../shared/fixtures/screens"),
].find((dir) => existsSync(dir));
const executablePath = process.argv[2] ?? "/usr/bin/chromium";

const bundle = await build({
  entryPoints: [join(here, "renderer-bench.ts")],
  bundle: true,
  format: "esm",
  target: ["es2022"],
  write: false,
  minify: true,
});
const script = bundle.outputFiles[0].text;
const page =
  '<!doctype html><html><head><meta charset="utf-8"><title>Renderer</title></head>' +
  '<body><script type="module" src="/bench.js"></script></body></html>';

const server = createServer((req, res) => {
  const url = req.url ?? "/";
  if (url === "/") {
    res.writeHead(200, { "content-type": "text/html" }).end(page);
  } else if (url === "/bench.js") {
    res.writeHead(200, { "content-type": "text/javascript" }).end(script);
  } else if (/^\/fixtures\/[\w.-]+\.png$/.test(url)) {
    let bytes;
    try {
      bytes = readFileSync(join(screens ?? "", url.slice(10)));
    } catch {
      bytes = null;
    }
    if (bytes === null) res.writeHead(404).end();
    else res.writeHead(200, { "content-type": "image/png" }).end(bytes);
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const port = server.address().port;

const profile = mkdtempSync(join(tmpdir(), "renderer-bench-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath,
  headless: true,
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ],
  viewport: { width: 1280, height: 800 },
});
try {
  const tab = context.pages()[0] ?? (await context.newPage());
  tab.on("console", (message) => console.error("[page]", message.text()));
  await tab.goto(`http://127.0.0.1:${port}/`);
  await tab.waitForFunction(
    () => window.benchResults !== undefined || window.benchError !== undefined,
    null,
    {
      timeout: 600_000,
    },
  );
  const error = await tab.evaluate(() => window.benchError);
  if (error !== undefined) throw new Error(error);
  const rows = await tab.evaluate(() => window.benchResults);
  const version = context.browser()?.version() ?? (await tab.evaluate(() => navigator.userAgent));
  console.log(`Renderer benchmark, ${version}`);
  console.log(
    "fixture      scale  scenario                                mean ms  median ms  runs",
  );
  for (const row of rows) {
    const scale = row.fixture.includes("4k") ? "2" : "1";
    console.log(
      `${row.fixture.padEnd(12)} ${scale.padEnd(6)} ${row.scenario.padEnd(38)} ${row.meanMs.toFixed(1).padStart(8)} ` +
        `${row.medianMs.toFixed(1).padStart(10)} ${String(row.runs).padStart(5)}${row.note ? "  " + row.note : ""}`,
    );
  }
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
