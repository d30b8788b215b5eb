/// <reference types="vitest/config" />
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig, type Plugin } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

// The desktop shell embeds every file of dist/ (index.html, the scripts, one
// style sheet, two fonts, the logo). The fonts come from @fontsource/cairo and
// are copied under fixed names into public/, so the style sheet can name them
// with plain absolute URLs and Vite copies them into dist/ unchanged.
function cairoFonts(): Plugin {
  const fonts: Array<[string, string]> = [
    ["cairo-arabic-400-normal.woff2", "cairo-arabic.woff2"],
    ["cairo-latin-400-normal.woff2", "cairo-latin.woff2"],
  ];
  return {
    name: "qaderly-cairo-fonts",
    configResolved() {
      const source = join(dirname(require.resolve("@fontsource/cairo/package.json")), "files");
      const target = join(here, "public", "fonts");
      mkdirSync(target, { recursive: true });
      for (const [from, to] of fonts) copyFileSync(join(source, from), join(target, to));
    },
  };
}

// The application has one version, in the project() line of the top CMakeLists.txt;
// the page shows the same text.
function applicationVersion(): string {
  const cmake = readFileSync(join(here, "..", "CMakeLists.txt"), "utf8");
  const match = /project\(\s*qaderly\s+VERSION\s+(\d+\.\d+\.\d+)/.exec(cmake);
  if (!match) throw new Error("no VERSION in the project() line of CMakeLists.txt");
  return match[1]!;
}

export default defineConfig({
  define: { __APP_VERSION__: JSON.stringify(applicationVersion()) },
  plugins: [cairoFonts(), react(), tailwindcss()],
  resolve: { alias: { "@": join(here, "src") } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    sourcemap: false,
    // The screens load on demand (src/app/routes.tsx): the bundler gives each
    // screen, and the code only some screens share (the date picker, the
    // tables), chunks of their own, so the first load is the gate and the
    // frame. The shell embeds every file of dist/.
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: false,
    setupFiles: ["./src/testing/setup.ts"],
    // Style sheets are not applied in tests; the palette test reads the page's one as text.
    css: { include: [/styles\.css\?raw$/] },
    restoreMocks: true,
    // Whole-application renders in jsdom take well under a second on an idle
    // machine, but several seconds on a loaded or two-core one: a time-out is no
    // verdict on the page.
    testTimeout: 30000,
  },
});
