// Guard at the end of every branch on a closed choice.
export function assertNever(value: never): never {
  throw new Error(
    "Unerwarteter Fall: " + (value === undefined ? "undefined" : JSON.stringify(value)),
  );
}
