import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRouter } from './AppRouter';
import { bootstrapPrefetch } from '../dashboard/bootstrapPrefetch';
import './style.css';

// Ask for the dashboard's data before anything renders; the shell picks up
// the pending read when it mounts.
bootstrapPrefetch();

const root = document.getElementById('root');
if (!root) throw new Error('the document has no #root element');

createRoot(root).render(
  <StrictMode>
    <AppRouter />
  </StrictMode>,
);
