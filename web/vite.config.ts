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
    // The popup tests step whole breaks and guided runs frame by frame; on a
    // machine that builds and tests other things at the same time that
    // outlasts the default five seconds, and one test cut off takes the
    // rest of its file with it.
    testTimeout: 30_000,
    setupFiles: ['src/test/setup.ts'],
  },
});
