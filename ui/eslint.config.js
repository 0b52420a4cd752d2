// The interface's import boundaries. Imports point one way: app → features → shared → platform.
//   app/        start-up, the layout that composes the features, the window's frame, the print page
//   features/*  one folder per feature; another feature sees only what its index.ts offers
//   shared/*    display forms, theme, primitives, types and the store: no feature's code
//   platform/   the bridge to the host
// Run by `npm run lint`, part of the unit stage; src/boundaries.test.ts holds its cases.
import { readdirSync } from "node:fs";
import tsParser from "@typescript-eslint/parser";
import boundaries from "eslint-plugin-boundaries";

const folders = (dir) =>
  readdirSync(new URL(dir, import.meta.url), { withFileTypes: true })
    .filter((d) => d.isDirectory())
    .map((d) => d.name);
const FEATURES = folders("./src/features/").map((name) => `features/${name}`);

// What each shared folder may import besides itself. Anything not listed is refused.
const SHARED_MAY_IMPORT = {
  "shared/types": [],
  "shared/theme": [],
  "shared/format": ["shared/types"],
  "shared/primitives": ["shared/theme", "shared/types"],
  // The store's state, its provider and the loader that turns the host's answers into actions.
  "shared/store": ["shared/types", "platform"],
};

const ELEMENTS = [
  ...[...FEATURES, ...Object.keys(SHARED_MAY_IMPORT)].map((type) => ({ type, pattern: `src/${type}`, partialMatch: false })),
  { type: "app", pattern: "src/app", partialMatch: false },
  { type: "platform", pattern: "src/platform", partialMatch: false },
  { type: "test", pattern: "src/test", partialMatch: false },
];

const FILES = [
  // A feature's public face: the only file of it that another feature may import.
  { pattern: "src/features/*/index.ts", category: "public" },
  // Tests and their helpers.
  {
    pattern: ["src/**/*.test.{ts,tsx}", "src/**/testDocuments.ts", "src/**/renderForTest.tsx", "src/test-setup.ts"],
    category: "test",
  },
];

const SHARED = Object.keys(SHARED_MAY_IMPORT);

export default [
  { ignores: ["dist/**", "node_modules/**"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: {
      parser: tsParser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { boundaries },
    settings: {
      "boundaries/elements": ELEMENTS,
      "boundaries/files": FILES,
      "boundaries/include": ["src/**/*"],
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } },
    },
    rules: {
      "boundaries/dependencies": [
        2,
        {
          default: "disallow",
          // A later policy overrides an earlier one.
          policies: [
            // The app composes everything.
            { from: { element: { type: "app" } }, allow: { to: { element: { types: "**" } } } },
            // A feature: all of itself, another feature's index.ts, the shared folders and the host bridge.
            ...FEATURES.map((type) => ({
              from: { element: { type } },
              allow: { to: { element: { types: [type, ...SHARED, "platform"] } } },
            })),
            {
              from: { element: { types: FEATURES } },
              allow: { to: { element: { types: FEATURES }, file: { categories: "public" } } },
            },
            ...Object.entries(SHARED_MAY_IMPORT).map(([type, others]) => ({
              from: { element: { type } },
              allow: { to: { element: { types: [type, ...others] } } },
            })),
            // The host bridge speaks in the documents' shapes: it may name those types, and nothing else above it.
            { from: { element: { type: "platform" } }, allow: { to: { element: { type: "platform" } } } },
            {
              from: { element: { type: "platform" } },
              allow: { to: { element: { type: "shared/types" } }, dependency: { kind: "type" } },
            },
            // The test helpers of src/test build a store over a fake host bridge.
            { from: { element: { type: "test" } }, allow: { to: { element: { types: [...SHARED, "platform"] } } } },
            // Only tests import tests and their helpers; tests may import anything.
            { disallow: { to: { file: { categories: "test" } } } },
            { from: { file: { categories: "test" } }, allow: { to: { element: { types: "**" } } } },
          ],
        },
      ],
      "boundaries/no-unknown-files": 2,
    },
  },
];
