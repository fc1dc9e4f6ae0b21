// Turns a back-end operation into an event handler: the handler starts the operation and
// returns at once; a failure goes to the console only.
export function fireAndForget(operation: () => Promise<unknown>): (...ignored: unknown[]) => void {
  return () => {
    operation().catch((error: unknown) => console.error(error));
  };
}
