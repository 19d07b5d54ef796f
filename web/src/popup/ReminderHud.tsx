export function ReminderHud() {
  return (
    <main className="p-4 text-sm">
      <h1 data-testid="route">hud</h1>
    </main>
  );
}
