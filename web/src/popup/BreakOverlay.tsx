export function BreakOverlay() {
  return (
    <main className="p-4 text-sm">
      <h1 data-testid="route">overlay</h1>
    </main>
  );
}
