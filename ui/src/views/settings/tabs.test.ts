import { describe, expect, it } from "vitest";
import { firstSettingsTab } from "./tabs";

describe("first settings tab", () => {
  it.each([
    ["?tab=updates", "updates"],
    ["?tab=t3", "t3"],
    ["?tab=foo", "general"],
    ["", "general"],
  ])("settings query %s opens tab %s", (search, tab) => {
    expect(firstSettingsTab(search)).toBe(tab);
  });
});
