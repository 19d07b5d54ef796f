import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';

// The native program embeds dist/ into its executable and serves it from
// memory, so the build must give the same three names every time: one
// document, one script, one style sheet, no content hashes, relative URLs.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    rolldownOptions: {
      output: {
        entryFileNames: 'app.js',
        assetFileNames: 'app[extname]',
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', '*.test.ts'],
    // The suite runs beside the native build and the desktop tests; on a loaded
    // machine a walk through a fake-timer routine can take longer than the default 5 s.
    testTimeout: 30000,
  },
});
