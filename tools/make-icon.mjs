// Makes the installed application icon from the program's own icon (the page's icon.png): the
// picture is split into its background colour and its accent colour, each traced into curves
// by potrace, and the two layers become one SVG; rsvg-convert then draws it at every PNG size.
//   node tools/make-icon.mjs <icon.png> <out dir> <name> [potrace] [rsvg-convert]
// writes <out dir>/scalable/apps/<name>.svg and <out dir>/<N>x<N>/apps/<name>.png.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

const sizes = [16, 24, 32, 48, 64, 128, 256, 512];

// 8-bit RGBA of a non-interlaced 8- or 16-bit RGB or RGBA PNG.
function decodePng(bytes) {
  if (bytes.subarray(0, 8).toString("latin1") !== "\x89PNG\r\n\x1a\n") throw new Error("no PNG");
  let offset = 8;
  let header;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.subarray(offset + 4, offset + 8).toString("latin1");
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") header = body;
    if (type === "IDAT") data.push(body);
    offset += 12 + length;
  }
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colour, , , interlace] = header.subarray(8, 13);
  const channels = { 2: 3, 6: 4 }[colour];
  if (!channels || (depth !== 8 && depth !== 16) || interlace !== 0)
    throw new Error(
      `unsupported PNG (colour type ${colour}, depth ${depth}, interlace ${interlace})`,
    );
  const bpp = (channels * depth) / 8;
  const stride = width * bpp;
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? out[i - bpp] : 0;
      const b = prev[i];
      const c = i >= bpp ? prev[i - bpp] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a),
          pb = Math.abs(p - b),
          pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      out[i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  const step = depth / 8;
  for (let p = 0; p < width * height; ++p) {
    for (let ch = 0; ch < 4; ++ch) {
      rgba[p * 4 + ch] = ch < channels ? rows[(p * channels + ch) * step] : 255;
    }
  }
  return { width, height, rgba };
}

const hex = (c) => "#" + c.map((v) => v.toString(16).padStart(2, "0")).join("");

// The most frequent opaque colour is the background; the most frequent one clearly apart from
// it the accent. Each pixel's share of the accent is its position between the two colours.
function layers({ width, height, rgba }) {
  const counts = new Map();
  for (let p = 0; p < width * height; ++p) {
    if (rgba[p * 4 + 3] !== 255) continue;
    const key = (rgba[p * 4] << 16) | (rgba[p * 4 + 1] << 8) | rgba[p * 4 + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const ranked = [...counts]
    .sort((x, y) => y[1] - x[1])
    .map(([key]) => [key >> 16, (key >> 8) & 255, key & 255]);
  if (ranked.length === 0) throw new Error("the icon has no opaque pixel");
  const base = ranked[0];
  const distance = (c) => Math.hypot(c[0] - base[0], c[1] - base[1], c[2] - base[2]);
  const accent = ranked.find((c) => distance(c) > 64);
  const baseCover = new Float64Array(width * height);
  const accentCover = new Float64Array(width * height);
  for (let p = 0; p < width * height; ++p) {
    const alpha = rgba[p * 4 + 3] / 255;
    baseCover[p] = alpha;
    if (!accent) continue;
    let dot = 0,
      norm = 0;
    for (let ch = 0; ch < 3; ++ch) {
      const d = accent[ch] - base[ch];
      dot += (rgba[p * 4 + ch] - base[ch]) * d;
      norm += d * d;
    }
    accentCover[p] = alpha * Math.min(1, Math.max(0, dot / norm));
  }
  const result = [{ colour: hex(base), cover: baseCover }];
  if (accent) result.push({ colour: hex(accent), cover: accentCover });
  return result;
}

// potrace traces the dark parts of a greymap: covered pixels are written dark.
function trace(cover, width, height, potrace, dir, index) {
  const pgm = join(dir, `layer${index}.pgm`);
  const pixels = Buffer.alloc(width * height);
  for (let p = 0; p < cover.length; ++p) pixels[p] = Math.round(255 * (1 - cover[p]));
  writeFileSync(pgm, Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), pixels]));
  const svg = execFileSync(potrace, ["--svg", "--flat", "-o", "-", pgm], {
    encoding: "utf8",
  });
  const group = /<g transform="([^"]*)"[^>]*>([\s\S]*?)<\/g>/.exec(svg);
  if (!group) throw new Error("potrace wrote no group");
  return { transform: group[1], paths: group[2].trim() };
}

function iconSvg(png, potrace, dir) {
  const image = decodePng(png);
  const groups = layers(image).map(({ colour, cover }, index) => {
    const { transform, paths } = trace(cover, image.width, image.height, potrace, dir, index);
    return `<g transform="${transform}" fill="${colour}" stroke="none">\n${paths}\n</g>`;
  });
  const { width, height } = image;
  return (
    `<?xml version="1.0" encoding="UTF-8"?>\n` +
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">\n` +
    `${groups.join("\n")}\n</svg>\n`
  );
}

{
  const [source, out, name, potrace = "potrace", rsvg = "rsvg-convert"] = process.argv.slice(2);
  const work = mkdtempSync(join(tmpdir(), "tovrin-icon-"));
  try {
    const scalable = join(out, "scalable", "apps");
    mkdirSync(scalable, { recursive: true });
    const svgFile = join(scalable, `${name}.svg`);
    writeFileSync(svgFile, iconSvg(readFileSync(source), potrace, work));
    for (const size of sizes) {
      const folder = join(out, `${size}x${size}`, "apps");
      mkdirSync(folder, { recursive: true });
      execFileSync(rsvg, [
        "-w",
        `${size}`,
        "-h",
        `${size}`,
        "-o",
        join(folder, `${name}.png`),
        svgFile,
      ]);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
