import { render } from "preact";
import "./styles/base.css";
import { windowLabel } from "./entry/label";
import { Root } from "./entry/root";
import { viewName } from "./entry/routing";
import { installSystemKeyTracker } from "./entry/system-key";

const label = windowLabel();
// Set before the first render so the first frame already carries the view's page style.
document.documentElement.dataset["view"] = viewName(label);

installSystemKeyTracker(window);

const root = document.getElementById("root");
if (root) render(<Root label={label} />, root);
