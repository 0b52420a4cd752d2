// The interface's import boundaries. Each folder of src/ is one layer and may import only the
// layers listed for it below, so that imports point one way: app → features → shared → base.
// The features (chrome, views, documents, promo) never import one another: the app composes them, and
// promotions reach the chrome and the views only as slots that the app fills.
// Run by `npm run lint`, part of the unit stage.
import tsParser from "@typescript-eslint/parser";
import boundaries from "eslint-plugin-boundaries";

// Who may import whom, besides itself. Anything not listed is refused.
const MAY_IMPORT = {
  // Features. The two document views share only the toolbar and the state views of views/.
  chrome: ["views/signature", "search", "store", "platform", "format", "theme", "types"],
  "views/official": ["features/layout-check", "views/toolbar", "views/print", "views", "views/signature", "search", "store", "platform", "format", "theme", "types"],
  "views/detailed": ["views/toolbar", "views/print", "views", "views/signature", "search", "store", "platform", "format", "theme", "types"],
  "views/toolbar": ["views/print", "views/signature", "search", "store", "theme", "types"],
  views: ["views/toolbar", "views/print", "views/signature", "search", "store", "platform", "format", "theme", "types"],
  documents: ["views/signature", "search", "store", "platform", "format", "theme", "types"],
  promo: ["store", "platform", "format", "theme", "types"],
  // The official page against the document's data: the host's check and the toolbar's mark.
  "features/layout-check": ["theme", "types"],
  // Printing and saving as PDF: the job, its notice and the toolbar's actions, for the views.
  "views/print": ["store", "platform", "theme", "types"],
  // Shared. The signature seal is drawn by the tab strip and by the views alike.
  "views/signature": ["format", "theme", "types"],
  search: ["theme"],
  store: ["platform", "types"],
  platform: ["types"],
  format: ["types"],
  // Base.
  theme: [],
  types: [],
  test: ["store", "platform", "types"],
};

// The deeper folder first: views/official is not views.
const ELEMENTS = Object.keys(MAY_IMPORT)
  .sort((a, b) => b.split("/").length - a.split("/").length)
  .map((type) => ({ type, pattern: `src/${type}`, partialMatch: false }));

const FILES = [
  // The app: start-up and the layout that composes the features and fills the slots.
  { pattern: ["src/main.tsx", "src/views/AppLayout.tsx", "src/views/PrintBatch.tsx"], category: "app" },
  // The store's state and action shapes, which the host bridge's file handler reports through.
  { pattern: "src/store/types.ts", category: "contracts" },
  // Tests and their helpers.
  {
    pattern: ["src/**/*.test.{ts,tsx}", "src/**/testDocuments.ts", "src/**/renderForTest.tsx", "src/test-setup.ts"],
    category: "test",
  },
];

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
            ...Object.entries(MAY_IMPORT).map(([type, others]) => ({
              from: { element: { type } },
              allow: { to: { element: { types: [type, ...others] } } },
            })),
            { allow: { to: { file: { categories: "contracts" } } } },
            { from: { file: { categories: "app" } }, allow: { to: { element: { types: "**" } } } },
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
