import { render } from "preact";
import "./styles/base.css";
import { platformName } from "./base/platform";
import { installSystemKeyTracker } from "./base/system-key";
import { windowLabel } from "./entry/label";
import { Root } from "./entry/root";
import { viewName } from "./entry/routing";

const label = windowLabel();
// Set before the first render so the first frame already carries the view's page style.
document.documentElement.dataset["view"] = viewName(label);
document.documentElement.dataset["platform"] = platformName();

installSystemKeyTracker(window);

const root = document.getElementById("root");
if (root) render(<Root label={label} />, root);
