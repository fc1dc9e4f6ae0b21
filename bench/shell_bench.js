// The shell benchmark's page: windows "win-<n>" report ready at once; the window "calls"
// makes 1,000 small calls one after another.
const label = window.__TOVRIN_LABEL__;
const call = (command, body) =>
  fetch("ipc://localhost/" + command, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  }).then((r) => r.json());

(async () => {
  await call("ready", { label });
  if (label !== "calls") return;
  for (let i = 0; i < 1001; i++) await call("ping", { i });
  await call("done", {});
})();
