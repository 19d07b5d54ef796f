import { resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// A test-only build of the exercise figures: a gallery page for the browser
// tests' screenshots and a benchmark page. It has its own root, so nothing of
// it can reach the product build of web/index.html.
const root = import.meta.dirname;

export default defineConfig({
  root,
  base: './',
  plugins: [react()],
  logLevel: 'warn',
  build: {
    emptyOutDir: true,
    rolldownOptions: {
      input: {
        gallery: resolve(root, 'index.html'),
        bench: resolve(root, 'bench.html'),
      },
    },
  },
});
