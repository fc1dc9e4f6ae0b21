import { describe, expect, it } from "vitest";
import { createMark } from "../kinds/registry";
import {
  defaultStyle,
  duplicateId,
  newDocument,
  newMarkId,
  nextCounterValue,
  updateMark,
} from "./marks";
import type { CounterMark, EditorDocument, Mark } from "./types";

const counter = (id: string, value: number): CounterMark => ({
  id,
  kind: "counter",
  center: { x: 0, y: 0 },
  color: "#e5383b",
  size: 4,
  value,
});

describe("newDocument", () => {
  it("covers the whole image with the crop and has no marks", () => {
    expect(newDocument(1920, 1080, 1.5)).toEqual({
      width: 1920,
      height: 1080,
      scale: 1.5,
      crop: { x: 0, y: 0, width: 1920, height: 1080 },
      marks: [],
    });
  });
});

describe("newMarkId", () => {
  it("never gives one id twice, also within one millisecond and for an earlier time", () => {
    const ids = [
      ...Array.from({ length: 500 }, () => newMarkId(1_700_000_000_000)),
      ...Array.from({ length: 500 }, () => newMarkId(1_600_000_000_000)),
      newMarkId(),
    ];
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("nextCounterValue", () => {
  const doc = (values: number[]): EditorDocument => ({
    ...newDocument(10, 10, 1),
    marks: values.map((v) => counter("c" + v, v)),
  });
  it.each([
    [[1, 2, 3], 4],
    [[1, 3], 4],
    [[1, 2], 3],
    [[], 1],
    [[5, 2], 6],
  ])("with counters %j the next is %i", (values, next) => {
    expect(nextCounterValue(doc(values))).toBe(next);
  });
});

describe("createMark", () => {
  const at = { x: 5, y: 7 };
  it.each<[Mark["kind"], Record<string, unknown>]>([
    ["arrow", { color: "#e5383b", size: 4, arrowStyle: "solid", from: at, to: at }],
    ["highlight", { color: "#ffe74c", rect: { x: 5, y: 7, width: 0, height: 0 } }],
    ["text", { color: "#e5383b", size: 20, textStyle: "plain", text: "" }],
    ["conceal", { mode: "pixelate" }],
    ["counter", { value: 3, center: at }],
  ])("a new %s takes the default style", (kind, fields) => {
    expect(createMark(kind, at, defaultStyle, "id1", 3)).toMatchObject({
      id: "id1",
      kind,
      ...fields,
    });
  });
  it("gives a spotlight no colour or size", () => {
    expect(Object.keys(createMark("spotlight", at, defaultStyle, "id1", 1)).sort()).toEqual([
      "id",
      "kind",
      "rect",
    ]);
  });
});

describe("updateMark", () => {
  it("copies only on a real change", () => {
    const mark = counter("a", 1);
    expect(updateMark(mark, { value: 1, color: undefined })).toBe(mark);
    const changed = updateMark(mark, { value: 2 });
    expect(changed).not.toBe(mark);
    expect(changed).toEqual({ ...mark, value: 2 });
    expect(mark.value).toBe(1);
  });
});

describe("duplicateId", () => {
  it("appends the snapshot count and stays unique when that count repeats", () => {
    const doc = { ...newDocument(10, 10, 1), marks: [counter("sabc1", 1)] };
    expect(duplicateId(doc, "sabc1", 3)).toBe("sabc1-3");
    const withCopy = { ...doc, marks: [...doc.marks, counter("sabc1-100", 1)] };
    const id = duplicateId(withCopy, "sabc1", 100);
    expect(id).not.toBe("sabc1-100");
    expect(withCopy.marks.map((m) => m.id)).not.toContain(id);
  });
});
