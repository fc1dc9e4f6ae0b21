// The page's lint: typescript-eslint's type-checked recommended rules over the page, its tests,
// benchmarks and scripts.
import js from "@eslint/js";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["node_modules/**", "dist/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  {
    // Build and benchmark scripts run in Node and hand functions to the page's window.
    files: ["**/*.mjs"],
    ...tseslint.configs.disableTypeChecked,
    languageOptions: {
      ...tseslint.configs.disableTypeChecked.languageOptions,
      globals: {
        process: "readonly",
        console: "readonly",
        window: "readonly",
        navigator: "readonly",
      },
    },
  },
  {
    // Fakes of fetch and of the back end stand in for asynchronous calls without awaiting.
    files: ["**/*.test.ts", "tests/**/*.ts"],
    rules: { "@typescript-eslint/require-await": "off" },
  },
  {
    // A rejection is the back end's own text, handed on as the string it is.
    files: ["src/ipc/transport.ts"],
    rules: { "@typescript-eslint/only-throw-error": "off" },
  },
);
