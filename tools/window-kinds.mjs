// Reads config/windows.json, the one table of window kinds, and checks it: labels are plain
// lower-case words, a numbered kind's label is its prefix and ends in "-", no label is taken
// twice or swallowed by a numbered prefix, and each kind's grant pattern covers its label.
import { readFile } from "node:fs/promises";
import { join } from "node:path";

export async function readWindowKinds(dir) {
  const { kinds } = JSON.parse(await readFile(join(dir, "windows.json"), "utf8"));
  const labels = new Set();
  for (const k of kinds) {
    if (!/^[A-Z][A-Za-z]*$/.test(k.kind)) throw new Error(`window kind ${k.kind} does not parse`);
    if (!/^[a-z0-9-]+$/.test(k.label)) throw new Error(`window label ${k.label} does not parse`);
    if (k.numbered !== k.label.endsWith("-")) {
      throw new Error(`window label ${k.label}: only a numbered kind's prefix ends in "-"`);
    }
    if (labels.has(k.label)) throw new Error(`window label ${k.label} is taken twice`);
    labels.add(k.label);
    if (!globMatches(grantPattern(k), k.label + (k.numbered ? "0" : ""))) {
      throw new Error(`window grant ${k.grant} does not cover ${k.label}`);
    }
  }
  for (const prefix of kinds.filter((k) => k.numbered)) {
    for (const other of kinds) {
      if (other !== prefix && other.label.startsWith(prefix.label)) {
        throw new Error(`window label ${other.label} is swallowed by the prefix ${prefix.label}`);
      }
    }
  }
  return kinds;
}

// The capability's window patterns: each kind's grant (its label, a numbered kind's prefix
// followed by "*", or the grant it names), once each, in order of text.
export function grantPatterns(kinds) {
  return [...new Set(kinds.map(grantPattern))].sort();
}

function grantPattern(kind) {
  return kind.grant ?? (kind.numbered ? kind.label + "*" : kind.label);
}

function globMatches(glob, text) {
  const pattern = glob.split("*").map((part) => part.replace(/[.+?^${}()|[\]\\]/g, "\\$&"));
  return new RegExp("^" + pattern.join(".*") + "$").test(text);
}
