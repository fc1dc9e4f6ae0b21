// Checks the page's layering: a module imports only from its own top folder of src/ or from a
// folder of a lower layer (entry → views → hooks, controls, icons → editor → ipc → base), so
// no import points up or sideways. Outside src/ it may read config/ (the build's tables); only
// tests may import tests/. Type imports count like any other. Prints one "file:line: reason"
// per breach and exits 1 when there is any.
//   node scripts/check-layers.mjs
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

// Lowest first; folders of one layer are peers and do not import each other.
export const layers = [
  ["base", "styles"],
  ["ipc"],
  ["editor"],
  ["hooks", "controls", "icons"],
  ["views"],
  ["entry"],
];

const rank = new Map(layers.flatMap((folders, i) => folders.map((folder) => [folder, i])));
const top = layers.length; // files directly in src/ (the page's start)

// Where an import lands, as the first folder below src/ or a place outside it.
function place(ui, file) {
  const rel = relative(join(ui, "src"), file).split(sep);
  if (rel[0] === "..") return { outside: relative(ui, file).split(sep)[0] };
  // A folder's own index ("../hooks") lands in that folder.
  const isFolder = rel.length === 1 && existsSync(file) && statSync(file).isDirectory();
  return rel.length === 1 && !isFolder ? { folder: "", rank: top } : { folder: rel[0] };
}

// The breach of one import, or null: `from` and `to` are absolute paths.
export function breach(ui, from, to) {
  const source = place(ui, from);
  const target = place(ui, to);
  const isTest = /\.test\.tsx?$/.test(from);
  if (target.outside !== undefined) {
    if (target.outside === "tests" && isTest) return null;
    if (resolve(ui, "..", "config") === dirname(to)) return null;
    return `imports ${relative(ui, to)} from outside the page's sources`;
  }
  const from_ = source.rank ?? rank.get(source.folder);
  const to_ = target.rank ?? rank.get(target.folder);
  if (from_ === undefined) return `src/${source.folder} is in no layer of scripts/check-layers.mjs`;
  if (to_ === undefined) return `src/${target.folder} is in no layer of scripts/check-layers.mjs`;
  if (source.folder === target.folder || to_ < from_) return null;
  const what = to_ > from_ ? "up" : "sideways";
  return `${source.folder || "src"} imports ${target.folder || "src"} (${what} the layers)`;
}

function* sources(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (/\.(ts|tsx)$/.test(entry.name)) yield path;
  }
}

export function check(ui) {
  const breaches = [];
  for (const file of sources(join(ui, "src"))) {
    const text = readFileSync(file, "utf8");
    const { importedFiles } = ts.preProcessFile(text, true, true);
    for (const { fileName, pos } of importedFiles) {
      if (!fileName.startsWith(".")) continue; // packages
      const reason = breach(ui, file, resolve(dirname(file), fileName));
      if (reason === null) continue;
      const line = text.slice(0, pos).split("\n").length;
      breaches.push(`${relative(ui, file)}:${line}: ${reason}`);
    }
  }
  return breaches;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const breaches = check(resolve(dirname(fileURLToPath(import.meta.url)), ".."));
  for (const line of breaches) console.log(line);
  if (breaches.length > 0) {
    console.error(`page layering: ${breaches.length} breach(es)`);
    process.exit(1);
  }
}
