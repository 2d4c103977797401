import { createRoot } from "react-dom/client";
import "./styles.css";
import { BoardView } from "./view/BoardView";

createRoot(document.getElementById("root")!).render(<BoardView />);
