// The page's lint rules: the React hooks rules, and the boundaries between its
// layers. Imports go one way, shared (lib, components) -> features -> app;
// features never import one another; only the command client reaches the
// shell's bridge, and shared components never call the back end (a feature
// passes the action in).
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const FEATURES = readdirSync(new URL("./src/features", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

const TESTS = ["src/**/*.test.{ts,tsx}", "src/testing/**"];

const restricted = (message, group) => ({ group, message });

// Anything outside a file's own folder is named from the source root (@/...),
// so the rules below see every import across folders.
const OUT_OF_FOLDER = restricted("Import from outside this folder through @/.", ["../*"]);
const BACK_END = restricted("Only the command client calls the back end; pass the action in from a feature.", [
  "@/lib/bridge",
  "@/lib/commands/client",
  "@/lib/commands/invoke",
]);
const BRIDGE = restricted("The shell's bridge is the command client's: call the back end through @/lib/commands.", [
  "@/lib/bridge",
]);
const APP = restricted("The application level imports the features, not the other way round.", ["@/app/*"]);
const ANY_FEATURE = restricted("Shared code does not know the features.", ["@/features/*"]);
const SHARED_COMPONENTS = restricted("The library below the components does not use them.", ["@/components/*"]);
const RECORDS = restricted("The record hooks use the components, not the other way round.", ["@/lib/records/*"]);
const SCHEDULE = restricted("The schedule hooks and forms use the components, not the other way round.", ["@/lib/schedule/*"]);

// A screen reaches the back end through its area's api module, and a write's
// refreshes are what its mutation declares (lib/commands/write).
const SCREEN_CALLS = restricted("A screen calls the back end through its area's api module (its queries and mutations).", ["@/lib/commands/client"]);
const SCREEN_REFRESHES = {
  group: ["@/lib/commands/cache", "@/lib/commands/write"],
  importNames: ["invalidate_after_write", "invalidate_accounts", "useRefreshAfter"],
  message: "Marking queries stale belongs to the mutation that wrote: declare its changes in the area's api module.",
};

const imports = (...patterns) => ({ "no-restricted-imports": ["error", { patterns }] });

export default tseslint.config(
  { ignores: ["dist/", "public/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  reactHooks.configs.flat["recommended-latest"],
  {
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      // The page is not built with the React Compiler: a component it would
      // leave alone (the table library's) needs no warning.
      "react-hooks/incompatible-library": "off",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // The hooks rules know a hook by its name: useX.
      "no-restricted-syntax": [
        "error",
        {
          selector: ":matches(FunctionDeclaration, VariableDeclarator)[id.name=/^use_/]",
          message: "Name a hook useX, so the hooks rules check it.",
        },
      ],
    },
  },
  { files: ["*.{js,ts}"], languageOptions: { globals: { ...globals.node } } },

  // The layers, from the bottom up.
  { files: ["src/**"], rules: imports(OUT_OF_FOLDER) },
  { files: ["src/lib/**"], ignores: ["src/lib/commands/**", "src/lib/records/**", "src/lib/schedule/**"], rules: imports(OUT_OF_FOLDER, BRIDGE, APP, ANY_FEATURE, SHARED_COMPONENTS) },
  { files: ["src/lib/commands/**"], rules: imports(OUT_OF_FOLDER, APP, ANY_FEATURE, SHARED_COMPONENTS) },
  // The record hooks and pickers sit above the components: the screens of
  // several features share them, with the pickers and badges they render.
  { files: ["src/lib/records/**"], rules: imports(OUT_OF_FOLDER, BRIDGE, APP, ANY_FEATURE) },
  // The hearing and task hooks and forms likewise: Today, the agenda, the
  // tasks screen and the case page share them.
  { files: ["src/lib/schedule/**"], rules: imports(OUT_OF_FOLDER, BRIDGE, APP, ANY_FEATURE) },
  { files: ["src/components/**"], rules: imports(OUT_OF_FOLDER, BACK_END, APP, ANY_FEATURE, RECORDS, SCHEDULE, SCREEN_REFRESHES) },
  ...FEATURES.flatMap((feature) => {
    const others = restricted(`Features never import one another: what ${feature} shares with another area belongs in lib or components.`, [
      "@/features/*",
      `!@/features/${feature}`,
      `!@/features/${feature}/**`,
    ]);
    return [
      { files: [`src/features/${feature}/**`], rules: imports(OUT_OF_FOLDER, BRIDGE, APP, others, SCREEN_CALLS, SCREEN_REFRESHES) },
      { files: [`src/features/${feature}/api/**`], rules: imports(OUT_OF_FOLDER, BRIDGE, APP, others) },
    ];
  }),
  // Tests may render from the top (the whole gate from the application root)
  // and reach into the command layer to stage what they test.
  ...FEATURES.map((feature) => ({
    files: TESTS.map((glob) => glob.replace("src/", `src/features/${feature}/`)),
    rules: imports(OUT_OF_FOLDER, restricted(`Features never import one another.`, ["@/features/*", `!@/features/${feature}`, `!@/features/${feature}/**`])),
  })),
  { files: ["src/components/**/*.test.{ts,tsx}", "src/lib/**/*.test.{ts,tsx}"], rules: imports(OUT_OF_FOLDER, APP, ANY_FEATURE) },
);
