// The few Node APIs the page's test tooling uses, declared here because the page's type check
// runs without Node's own type package.
declare module "node:fs" {
  export function readFileSync(path: string): Uint8Array;
  export function readFileSync(path: string, encoding: "utf8"): string;
  export function readdirSync(path: string): string[];
  export function mkdtempSync(prefix: string): string;
  export function rmSync(path: string, options: { recursive: boolean; force: boolean }): void;
}
declare module "node:path" {
  export function join(...parts: string[]): string;
  export function resolve(...parts: string[]): string;
  export function dirname(path: string): string;
  export function extname(path: string): string;
}
declare module "node:url" {
  export function fileURLToPath(url: string): string;
}
declare module "node:os" {
  export function tmpdir(): string;
}
declare module "node:crypto" {
  interface Hash {
    update(data: Uint8Array | string): Hash;
    digest(encoding: "base64"): string;
  }
  export function createHash(algorithm: "sha256"): Hash;
}
declare module "node:child_process" {
  export function execFileSync(
    file: string,
    args: string[],
    options: { cwd: string; stdio: "inherit" | "pipe" },
  ): unknown;
}
declare const process: { env: Record<string, string | undefined>; execPath: string };
declare const Buffer: { from(bytes: Uint8Array): Uint8Array };
// The byte buffers that playwright-core and @napi-rs/canvas hand back.
type Buffer = Uint8Array;
