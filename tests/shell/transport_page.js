// The transport test's page: runs the case named in the query and reports to the test.
const label = window.__TOVRIN_LABEL__;
const scenario = new URLSearchParams(location.search).get("case");

async function call(command, body, headers = {}) {
  const init = { method: "POST", headers };
  if (body instanceof Uint8Array) {
    init.body = body;
  } else if (body !== undefined) {
    init.body = JSON.stringify(body);
    headers["Content-Type"] = "application/json";
  }
  const response = await fetch("ipc://localhost/" + encodeURIComponent(command), init);
  const type = response.headers.get("content-type") || "";
  const data = type.startsWith("application/json")
    ? await response.json()
    : Array.from(new Uint8Array(await response.arrayBuffer()));
  return { status: response.status, type, data };
}

const report = (what, value) => call("report", { label, what, value });

window.__ipc_event = (name, payload) => {
  report("event", { name, payload });
};

const cases = {
  async unknown() {
    const unknown = await call("no_such command ü");
    const get = await fetch("ipc://localhost/report");
    await report("unknown", { unknown, getStatus: get.status });
  },
  async raw() {
    const bytes = new Uint8Array(512);
    for (let i = 0; i < bytes.length; i++) bytes[i] = i % 256;
    const echoed = await call("echo", bytes, {
      "Content-Type": "application/octet-stream",
      "x-params": "grüße %7B%22scale%22%3A2%7D",
    });
    const json = await call("echo", { a: [1, "ü"] });
    const same = echoed.data.length === bytes.length && echoed.data.every((b, i) => b === bytes[i]);
    await report("raw", { same, type: echoed.type, json });
  },
  async async() {
    const order = [];
    const slow = call("slow").then((r) => order.push(["slow", r.data]));
    const fast = call("fast").then((r) => order.push(["fast", r.data]));
    await Promise.all([slow, fast]);
    await report("async", { order });
  },
  async acl() {
    const version = await call("plugin:app|version");
    const listen = await call("plugin:event|listen", { event: "x", handler: 1 });
    const size = await call("plugin:window|set_size", { width: 300, height: 200 });
    const missing = await call("plugin:window|title");
    await report("acl", { version, listen, size, missing });
  },
  async listen() {
    await report("ready", null);
  },
  async hang() {
    report("hanging", null);
    await call("hang");
  },
};

(cases[scenario] || cases.listen)().catch((e) => report("error", String(e)));
