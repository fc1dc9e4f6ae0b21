// Page-wide; lives in base/ so controls can use it without importing entry.
export { fireAndForget } from "../base/fire";
