// Page-wide; lives in base/ so the editor's lower layers can use it without importing entry.
export { assertNever } from "../base/assert";
