// Runs the built page in headless Chromium under the program's content security policy, with
// its commands routed to a fake back end. The page is built afresh into a temporary folder.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page, type Route } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import type { FakeBackend, FakeRequest } from "../fake-backend";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const pageOrigin = "http://tovrin.localhost";
const ipcOrigin = "http://ipc.localhost";

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".png": "image/png",
};

export interface BuiltPage {
  dir: string;
  csp: string;
  remove: () => void;
}

// The shell serves the document with the configured policy plus a script-src that allows the
// page's origin and its one script's hash; the same is done here.
export function buildPage(): BuiltPage {
  const dir = mkdtempSync(join(tmpdir(), "tovrin-views-"));
  execFileSync(process.execPath, ["scripts/build.mjs", dir], { cwd: ui, stdio: "inherit" });
  const config = JSON.parse(readFileSync(join(ui, "../config/tovrin.conf.json"), "utf8")) as {
    security: { csp: string };
  };
  const script = readdirSync(join(dir, "assets")).find((name) => name.endsWith(".js"));
  if (!script) throw new Error("Seite ohne Skript gebaut");
  const hash = createHash("sha256")
    .update(readFileSync(join(dir, "assets", script)))
    .digest("base64");
  const csp = `${config.security.csp}; script-src 'self' 'sha256-${hash}'`;
  return { dir, csp, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env["TOVRIN_CHROMIUM"] ?? "/usr/bin/chromium",
    headless: true,
    // Root in CI has no user namespace for the sandbox.
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

const cors = {
  "Access-Control-Allow-Origin": pageOrigin,
  "Access-Control-Allow-Methods": "POST",
  "Access-Control-Allow-Headers": "content-type, x-params",
  "Cache-Control": "no-store",
};

async function serveIpc(route: Route, fake: FakeBackend, label: string): Promise<void> {
  const request = route.request();
  if (request.method() === "OPTIONS") {
    await route.fulfill({ status: 204, headers: cors });
    return;
  }
  const url = new URL(request.url());
  const headers = request.headers();
  const body = request.postDataBuffer();
  const call: FakeRequest = {
    command: decodeURIComponent(url.pathname.slice(1)),
    label,
    payload: (headers["content-type"] ?? "").startsWith("application/json")
      ? { kind: "json", text: body ? new TextDecoder().decode(body) : "" }
      : { kind: "bytes", bytes: body ? new Uint8Array(body) : new Uint8Array() },
    xParams: headers["x-params"] ?? null,
  };
  const reply = await fake.respond(call);
  await route.fulfill({
    status: reply.status,
    headers: { ...cors, "Content-Type": reply.contentType },
    body: typeof reply.body === "string" ? reply.body : Buffer.from(reply.body),
  });
}

export interface OpenView {
  page: Page;
  errors: string[];
}

// Opens the page as the window with this label would show it.
export async function openView(
  browser: Browser,
  built: BuiltPage,
  fake: FakeBackend,
  label: string,
  query = "",
  options: {
    size?: { width: number; height: number };
    beforeLoad?: (page: Page) => Promise<void>;
  } = {},
): Promise<OpenView> {
  const context = await browser.newContext({
    viewport: options.size ?? { width: 800, height: 500 },
  });
  const page = await context.newPage();
  await options.beforeLoad?.(page);
  const errors: string[] = [];
  page.on("console", (message) => {
    // Chromium reports every 400 reply as a failed resource; the page's own logging is what counts.
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) {
      errors.push(message.text());
    }
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.addInitScript(
    ([ipc, windowLabel]) => {
      const host = window as unknown as Record<string, unknown>;
      host["__TOVRIN_IPC__"] = ipc;
      host["__TOVRIN_LABEL__"] = windowLabel;
    },
    [ipcOrigin, label] as const,
  );
  await page.route(`${ipcOrigin}/**`, (route) => serveIpc(route, fake, label));
  await page.route(`${pageOrigin}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname;
    const file = path === "/" || path === "/index.html" ? "index.html" : path.slice(1);
    let body: Uint8Array;
    try {
      body = readFileSync(join(built.dir, file));
    } catch {
      await route.fulfill({ status: 404, body: "" });
      return;
    }
    const headers: Record<string, string> = {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
    };
    if (file === "index.html") headers["Content-Security-Policy"] = built.csp;
    await route.fulfill({ status: 200, headers, body: Buffer.from(body) });
  });
  await page.goto(`${pageOrigin}/${query}`);
  return { page, errors };
}

// Delivers an event the way the shell does: name and payload text as call arguments.
export async function emit(page: Page, name: string, payload: unknown): Promise<void> {
  await page.evaluate(
    ([eventName, text]) => {
      const deliver = (window as unknown as { __ipc_event?: (n: string, p: string) => void })
        .__ipc_event;
      if (!deliver) throw new Error("Die Seite hat keinen Ereigniseingang");
      deliver(eventName, text);
    },
    [name, JSON.stringify(payload)] as const,
  );
}

export type ViewOpener = (
  fake: FakeBackend,
  label: string,
  query?: string,
  options?: Parameters<typeof openView>[5],
) => Promise<OpenView>;

// One built page and one browser for the tests of a file: made before the first, removed after
// the last. Answers openView bound to them.
export function viewSuite(): ViewOpener {
  let built: BuiltPage | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    built = buildPage();
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    built?.remove();
  });
  return (fake, label, query = "", options = {}) => {
    if (built === undefined || browser === undefined) throw new Error("Keine Seite gebaut");
    return openView(browser, built, fake, label, query, options);
  };
}
